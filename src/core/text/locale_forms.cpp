// The user's locale forms, read without touching the process-wide locale.
#include "text/locale_forms.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace kestrane {

namespace {

// Runs `query` on the user's locale for `mask` (from the environment) without touching the
// process-wide locale; nullptr when the environment names no usable locale.
template <typename Query> auto WithUserLocale(int mask, Query query) {
    locale_t loc = newlocale(mask, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) {
        loc = newlocale(mask, "C", static_cast<locale_t>(0));
    }
    auto result = query(loc);
    if (loc != static_cast<locale_t>(0)) {
        freelocale(loc);
    }
    return result;
}

} // namespace

char LocaleDecimalSeparator() {
    return WithUserLocale(LC_NUMERIC_MASK, [](locale_t loc) {
        if (loc == static_cast<locale_t>(0)) {
            return '.';
        }
        const char* radix = nl_langinfo_l(RADIXCHAR, loc);
        // A separator that is not one plain byte cannot be used by the number forms.
        if (radix == nullptr || radix[0] == '\0' || radix[1] != '\0' ||
            static_cast<unsigned char>(radix[0]) > 127) {
            return '.';
        }
        return radix[0];
    });
}

DateTimeForms LocaleDateTimeForms() {
    return WithUserLocale(LC_TIME_MASK, [](locale_t loc) {
        DateTimeForms forms;
        if (loc == static_cast<locale_t>(0)) {
            return forms;
        }
        const char* date = nl_langinfo_l(D_FMT, loc);
        const char* time = nl_langinfo_l(T_FMT, loc);
        if (date != nullptr && date[0] != '\0') {
            forms.ShortDate = date;
        }
        if (time != nullptr && time[0] != '\0') {
            forms.LongTime = time;
        }
        return forms;
    });
}

} // namespace kestrane
