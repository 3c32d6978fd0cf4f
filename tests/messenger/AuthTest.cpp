// MD5-crypt through the system's crypt function, and the client answering a challenge with the
// salt of "vset.ini". Crypt strings were computed apart from this code.
#include "MessengerTestKit.h"

#include "messenger/MessengerAuth.h"
#include "session/SendData.h"

#include <gtest/gtest.h>

namespace {

TEST(MessengerAuth, Md5Crypt)
{
    EXPECT_EQ(MD5Crypt("secret", "$1$Qm7rTx0w$"), QByteArray("$1$Qm7rTx0w$VzRaLS.ZZ.mwhQG4ujyDE1"));
    EXPECT_EQ(MD5Crypt("secret", "$1$_2S43d5f$"), QByteArray("$1$_2S43d5f$TP0X/xQfbJsulWCAryrua0"));
    // The salt is cut to eight characters.
    EXPECT_EQ(MD5Crypt("secret", "$1$Qm7rTx0wEXTRA$"), QByteArray("$1$Qm7rTx0w$VzRaLS.ZZ.mwhQG4ujyDE1"));
    EXPECT_FALSE(MD5Crypt("secret", "Qm7rTx0w").has_value()); // not an MD5 salt: no other crypt is used
    EXPECT_FALSE(MD5Crypt(QByteArray("sec\0ret", 7), "$1$Qm7rTx0w$").has_value());
}

TEST(MessengerAuth, AnswersWithTheSaltOfTheSettings)
{
    struct Case {
        QByteArray vset;
        QByteArray r96;
    } const cases[] = {
        {"", "Y1ZMgYgSuy_j9F8Ahhkixg--"}, // the default
        {"[YMSG]\r\nCryptSalt=$1$_2S43d5f$\r\n", "ZATTddD14HmeO.crSIHGHQ--"},
        {"[YMSG]\r\nCryptSalt=garbage\r\n", "Y1ZMgYgSuy_j9F8Ahhkixg--"}, // not a salt: the default
    };
    for (const Case& c : cases) {
        MessengerFixture f;
        f.t.WriteProgramFile(QStringLiteral("vset.ini"), c.vset);
        f.Session().LoginId = "alice";
        f.Session().Alias = "alice";
        f.Session().Password = "secret";
        const auto answer = f.t.client.Context().AnswerChallenge("Hb5tR2wQ9eY4uI1A");
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->r6, "nbN.za4v_AEto8AharcmSg--");
        EXPECT_EQ(answer->r96, c.r96) << c.vset.toStdString();
        // A short challenge sends nothing.
        EXPECT_FALSE(EncodeCommand(f.t.client.Context(), "short", Command::MessengerAuthAnswer).has_value());
    }
}

} // namespace
