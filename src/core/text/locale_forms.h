// The number and date forms of the user's locale, the start values of the workspace's.
#pragma once

#include <string>

namespace kestrane {

// How dates and times inside containers are written: the user's short date and long time
// forms (strftime patterns).
struct DateTimeForms {
    std::string ShortDate = "%d.%m.%Y";
    std::string LongTime = "%H:%M:%S";
};

// The decimal separator of the user's locale (LC_NUMERIC), the start value of the workspace's.
char LocaleDecimalSeparator();
// The user's short date and long time forms (LC_TIME).
DateTimeForms LocaleDateTimeForms();

} // namespace kestrane
