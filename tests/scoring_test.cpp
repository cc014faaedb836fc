#include "flow/scoring.h"
#include <gtest/gtest.h>
#include <ctime>
#include <cstdio>
TEST(Probe, p)
{
    for (const char *tz : {"", "UTC", "Europe/Moscow"}) {
        if (*tz) { qputenv("TZ", tz); tzset(); }
        for (QLocale l : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia), QLocale(QLocale::English, QLocale::UnitedStates), QLocale::system()}) {
            printf("[%s] %s sd=%s lt=%s | %s | %s | %s\n", tz, qPrintable(l.name()), qPrintable(l.dateFormat(QLocale::ShortFormat)), qPrintable(l.timeFormat(QLocale::LongFormat)),
                qPrintable(TestDateText(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3)), l)),
                qPrintable(TestDateText(QDateTime(QDate(2024, 12, 31), QTime(0, 0)), l)),
                qPrintable(TestDateText(QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0, 250)), l)));
        }
    }
}
