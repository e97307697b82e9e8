#pragma once

// A header as a real EURUSD hour file would carry it, for tests and
// screenshots that need plausible values in every field.

#include "header/HistoryHeader.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace sample {

using korvane::HistoryHeader;

template <std::size_t N>
void SetText(HistoryHeader::Bytes<N>& field, const char* text)
{
    field.fill(0);
    std::memcpy(field.data(), text, std::min(N, std::strlen(text)));
}

inline std::int32_t Seconds(int year, int month, int day, int hour = 0, int minute = 0)
{
    return std::int32_t(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch());
}

inline HistoryHeader EurUsdHour()
{
    HistoryHeader h;
    h.Version = 401;
    SetText(h.Copyright, "(C) Korvane sample history");
    SetText(h.Symbol, "EURUSD");
    h.Period = 60;
    h.Model = 0;
    h.Bars = 6172;
    h.FromDate = Seconds(2005, 1, 3);
    h.ToDate = Seconds(2005, 12, 20, 13, 45);
    h.Quality = 90;
    SetText(h.CurrBase, "USD");
    h.Spred = 2;
    h.Digits = 4;
    h.Point = 0.0001;
    h.MinLot = 10;
    h.MaxLot = 10000;
    h.StepLot = 10;
    h.Stops = 10;
    h.Pending = 0;
    h.Contract = 100000;
    h.TickPrice = 10;
    h.TickSize = 0.0001;
    h.Profit = 0;
    h.Swap = 1;
    h.SwapType = 0;
    h.SwapLong = -0.5;
    h.SwapShort = 0.25;
    h.Swap3Day = 3;
    h.Leverage = 100;
    h.MarginFree = 1;
    h.Margin = 0;
    h.StopOut = 50;
    h.MarginTreb = 100000;
    h.MarginTrebOb = 0;
    h.MarginTrebHej = 50000;
    h.MarginSplit = 1;
    SetText(h.MarginCurr, "EUR");
    h.Comiss = 0;
    h.ComissType = 0;
    h.ComissRange = 0;
    h.BarFr = 0;
    h.BarTo = 0;
    h.BestBar = 0;
    h.Opaque1 = {1, 2, 3, 4};
    h.OpaqueTail.fill(0x5A);
    return h;
}

// The sample with a test's own values over it, for what that test shows:
// sample::With([](HistoryHeader& h) { h.Quality = 0.1 + 0.2; }).
template <typename Change>
HistoryHeader With(Change change)
{
    HistoryHeader h = EurUsdHour();
    change(h);
    return h;
}

}  // namespace sample
