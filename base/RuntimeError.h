#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

namespace bn {

// A run-time error with a number and a description, the way the windows and
// services report failures to each other. Operations that must never throw
// catch it at their boundary and show it through the error box.
class RuntimeError : public std::exception {
public:
    RuntimeError(int32_t number, QString description);

    int32_t number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

    // The description the run-time gives for a well-known error number
    // (empty when the number is not one of them).
    static QString standardDescription(int32_t number);
    // An error with the standard description of its number.
    static RuntimeError standard(int32_t number);

private:
    int32_t m_number;
    QString m_description;
    std::string m_what;
};

// Well-known run-time error numbers.
namespace err {
inline constexpr int32_t InvalidCall = 5;
inline constexpr int32_t Overflow = 6;
inline constexpr int32_t SubscriptOutOfRange = 9;
inline constexpr int32_t DivisionByZero = 11;
inline constexpr int32_t TypeMismatch = 13;
inline constexpr int32_t FileNotFound = 53;
inline constexpr int32_t PermissionDenied = 70;
inline constexpr int32_t PathNotFound = 76;
inline constexpr int32_t ObjectNotSet = 91;
inline constexpr int32_t DuplicateKey = 457;
} // namespace err

} // namespace bn
