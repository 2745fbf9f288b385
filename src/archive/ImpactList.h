#pragma once
// Reading a measurement's impact list (the 300 bytes kept in the hidden Impacts field) and the
// rounding the chart applies to each impact's value.

#include <QByteArray>
#include <QList>

namespace skeram {

struct Impact {
    float value = 0; // as the instrument sent it
    bool marked = false;
};

// value / step + 0.5, truncated toward zero to a 32-bit integer, times step. Positive values round
// to the nearest step with halves upward; negative ones are truncated after adding half a step.
// A value whose quotient does not fit a 32-bit integer (NaN, infinities, huge values) comes back
// unchanged rather than through an undefined conversion.
double RoundToStep(double value, double step);

// Copies the blob into the buffer: false (buffer untouched) when the blob is shorter than the
// buffer, which also covers an empty one. A longer blob gives its first bytes.
bool BlobToBuffer(const QByteArray &blob, char *buffer, qsizetype count);

// The impacts in use: the first numberImp entries, never more than the list holds. A list shorter
// than its full size is damaged and gives no impacts; a negative count gives none.
QList<Impact> ReadImpacts(const QByteArray &impacts, int numberImp);

} // namespace skeram
