#pragma once

#include <QString>

#include <optional>
#include <utility>

// The outcome of an operation: a value, or the reason it could not be had.
template <typename T>
class Result {
public:
    static Result Success(T value) { return Result(std::move(value), {}); }
    static Result Failure(QString reason) { return Result(std::nullopt, std::move(reason)); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    const QString& error() const { return m_error; }

private:
    Result(std::optional<T> value, QString error) : m_value(std::move(value)), m_error(std::move(error)) {}
    std::optional<T> m_value;
    QString m_error;
};

struct Done {};
using Status = Result<Done>;
