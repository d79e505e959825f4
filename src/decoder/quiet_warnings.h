#pragma once

#include <QByteArrayList>

// Turns off, for the whole process, the warnings of Qt's logging categories whose names begin
// with one of prefixes (beside those turned off before): for parts of Qt whose failures the
// toolkit hears of another way and reports itself, so that the console does not say each one
// twice. Safe to call more than once.
void quietWarnings(const QByteArrayList& prefixes);
