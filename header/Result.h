#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace korvane {

// The outcome of an operation: a value, or the reason it could not be had.
// Nothing throws across our modules; failures travel as values.
template <typename T, typename E = QString>
class Result {
public:
    static Result Success(T value) { return Result(std::move(value), {}); }
    static Result Failure(E reason) { return Result(std::nullopt, std::move(reason)); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    const E& error() const { return m_error; }

private:
    Result(std::optional<T> value, E error) : m_value(std::move(value)), m_error(std::move(error)) {}
    std::optional<T> m_value;
    E m_error;
};

struct Done {};

}  // namespace korvane
