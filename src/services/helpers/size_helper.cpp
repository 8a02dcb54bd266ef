/*
 * Formats a byte count in the largest unit it reaches, while the two public methods choose only
 * the number of decimals.
 */
#include "services/helpers/size_helper.h"

#include <cmath>

namespace telvana
{

namespace
{

constexpr qint64 kilobyte = 1024;
constexpr qint64 megabyte = 1024 * kilobyte;
constexpr qint64 gigabyte = 1024 * megabyte;

// Fixed decimals, halves rounded away from zero.
QString fixed(double value, int decimals)
{
    // Scaling moves the last kept digit to the units place, where std::round acts on it: 1536
    // bytes are 1.5 KB, giving "1.50" with two decimals and "2" with none.
    const double scale = std::pow(10.0, decimals);
    return QString::number(std::round(value * scale) / scale, 'f', decimals);
}

QString readable(qint64 bytes, int gigabyteDecimals, int otherDecimals)
{
    const double value = static_cast<double>(bytes);
    if (bytes >= gigabyte)
        return fixed(value / gigabyte, gigabyteDecimals) + QStringLiteral(" GB");
    if (bytes >= megabyte)
        return fixed(value / megabyte, otherDecimals) + QStringLiteral(" MB");
    // Negative counts also end here and are printed as plain bytes.
    if (bytes < kilobyte)
        return QString::number(bytes) + QStringLiteral(" B");
    return fixed(value / kilobyte, otherDecimals) + QStringLiteral(" KB");
}

} // namespace

QString SizeHelper::readableSize(qint64 bytes)
{
    return readable(bytes, 1, 2);
}

QString SizeHelper::readableCacheSize(qint64 bytes)
{
    return readable(bytes, 1, 0);
}

} // namespace telvana
