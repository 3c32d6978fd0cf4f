// Names compare without regard to the case of their letters, within a line too: as a lower-case
// copy of both would compare them.
#include "common/SameName.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

TEST(SameName, ContainsNameAsLowerCaseCopiesWould)
{
    const struct {
        QByteArray text;
        QByteArray name;
    } cases[] = {
        {"hello ME there", "me"},
        {"xMeX", "mE"},
        {"me", "me"},
        {"m", "me"},
        {"", ""},
        {"abc", ""},
        {"", "a"},
        {"ab", "abc"},
        {"AbAbAc", "abac"},
        {"\xC9t\xE9", "\xE9T"},
        {"\xC9t\xE9", "\xC9T"},
        {"a[b", "A{B"},
        {"1@2", "1`2"},
        {"zZ", "Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContainsName(c.text, c.name), c.text.toLower().contains(c.name.toLower()))
            << c.text.toHex(' ').data() << " / " << c.name.toHex(' ').data();
}

} // namespace
