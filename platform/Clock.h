// Quillmere - desktop audio tool suite. Licensed under the GPL-3.0-or-later.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace platform {

// Wall clock, tick count and the desktop's date and time formats. Tests install a fake with a
// fixed time and fixed formats so that texts built from them are exact.
class ClockService {
public:
    virtual ~ClockService() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds since an arbitrary start, wrapping at 2^32 like a 32-bit tick counter.
    virtual uint32_t tickCount() const = 0;
    // Qt format strings of the user's short date and time formats.
    virtual QString shortDateFormat() const = 0;
    virtual QString timeFormat() const = 0;
};

// A date or time text written in the desktop's formats, as a user could type it and read it in
// its own order: some formats carry invisible direction marks (the Arabic short dates put a
// right-to-left mark after the day and the month), which turn a file name into one nobody can
// type back and reorder the text around them in a cell. They go, and the locales' special
// blanks become plain blanks.
QString PlainDateText(const QString& text);

ClockService& clock();
void setClockService(ClockService* service);  // nullptr: the real one

}  // namespace platform
