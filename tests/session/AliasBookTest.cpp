// The stored aliases as the preferences change them: a rename or a delete keeps the table, its
// file and the keyring in step, with a keyring that answers later, as the desktop's does.

#include "session/AliasBook.h"
#include "session/SessionContext.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"

#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using fake::WaitUntil;

// Secrets in memory that answer on the next turn of the event loop, as a keyring does.
class LaterSecretStore : public SecretStore {
public:
    void Write(const QString& key, const QByteArray& secret, std::function<void(bool)> done) override
    {
        QTimer::singleShot(0, [this, key, secret, done] { held_.Write(key, secret, done); });
    }
    void Read(const QString& key, std::function<void(std::optional<QByteArray>)> done) override
    {
        QTimer::singleShot(0, [this, key, done] { held_.Read(key, done); });
    }
    void Remove(const QString& key) override
    {
        QTimer::singleShot(0, [this, key] { held_.Remove(key); });
    }
    // Waits until every request made so far has been answered: they are answered in order.
    bool Settled()
    {
        bool answered = false;
        QTimer::singleShot(0, [&answered] { answered = true; });
        return WaitUntil([&answered] { return answered; });
    }
    // What the keyring holds now, without waiting.
    std::optional<QByteArray> Now(const QByteArray& alias)
    {
        std::optional<QByteArray> out;
        held_.Read(AliasBook::SecretKey(alias), [&out](std::optional<QByteArray> s) { out = std::move(s); });
        return out;
    }

private:
    MemorySecretStore held_;
};

// Three aliases of one account as a start after a restart finds them: records without their
// passwords, which the keyring holds.
struct Book {
    Book()
    {
        for (const QByteArray& alias : {QByteArray("one"), QByteArray("two"), QByteArray("three")})
            Aliases().Add(alias, QVariant::fromValue(QByteArrayList{"acct", alias, alias, "Y=c", "pw-" + alias}));
        AliasBook::Save(client.Context());
        EXPECT_TRUE(WaitUntil([this] { return secrets.Now("three").has_value(); }));
        for (const QByteArray& alias : Aliases().Keys()) {
            QByteArrayList record = Aliases().Item(alias).value<QByteArrayList>();
            record[4].clear();
            Aliases().SetItem(alias, QVariant::fromValue(record));
        }
    }
    KeyedCollection& Aliases() { return client.Context().Aliases(); }
    // The table as the file on disk holds it: key and shown name of each record, in order.
    QByteArrayList Stored() const
    {
        KeyedCollection file(Qt::CaseInsensitive);
        if (file.LoadFromFile(client.Context().Paths().ProgramFile(QStringLiteral("yaliases.dat")), 1) !=
            KeyedCollection::LoadResult::Loaded)
            return {"(unreadable)"};
        QByteArrayList out;
        for (const QByteArray& key : file.Keys())
            out.append(key + "=" + file.Item(key).value<QByteArrayList>().value(2));
        return out;
    }

    QTemporaryDir dir;
    FakePrompter prompter;
    LaterSecretStore secrets;
    VovuClient client{ProfilePaths::ForProfile(dir.path()), prompter, secrets};
};

TEST(AliasBook, RenameMovesTheRecordInPlaceAndItsPasswordInTheKeyring)
{
    Book b;
    QSignalSpy changed(&b.client.Context(), &SessionContext::AliasesChanged);
    QString problem;
    ASSERT_TRUE(AliasBook::Rename(b.client.Context(), "TWO", "Second", &problem)) << problem.toStdString();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(b.Aliases().Keys(), (QByteArrayList{"one", "Second", "three"}));
    // The account, the alias the server knows and the cookie stay; the list shows the new name.
    EXPECT_EQ(b.Aliases().Item("second").value<QByteArrayList>(), (QByteArrayList{"acct", "two", "Second", "Y=c", ""}));
    EXPECT_EQ(b.Stored(), (QByteArrayList{"one=one", "Second=Second", "three=three"}));
    ASSERT_TRUE(WaitUntil([&] { return b.secrets.Now("second") == QByteArray("pw-two"); }));
    EXPECT_TRUE(WaitUntil([&] { return !b.secrets.Now("two"); }));
    EXPECT_EQ(b.secrets.Now("one"), QByteArray("pw-one"));
}

TEST(AliasBook, ARenameOfLetterCaseOnlyKeepsThePassword)
{
    Book b;
    QString problem;
    ASSERT_TRUE(AliasBook::Rename(b.client.Context(), "one", "One", &problem)) << problem.toStdString();
    EXPECT_EQ(b.Stored(), (QByteArrayList{"One=One", "two=two", "three=three"}));
    ASSERT_TRUE(b.secrets.Settled());
    EXPECT_EQ(b.secrets.Now("one"), QByteArray("pw-one"));
}

TEST(AliasBook, APasswordKnownInMemoryIsWrittenUnderTheNewName)
{
    Book b;
    b.Aliases().SetItem("two", QVariant::fromValue(QByteArrayList{"acct", "two", "two", "Y=c", "fresh"}));
    QString problem;
    ASSERT_TRUE(AliasBook::Rename(b.client.Context(), "two", "deux", &problem)) << problem.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return b.secrets.Now("deux") == QByteArray("fresh") && !b.secrets.Now("two"); }));
}

TEST(AliasBook, DeleteForgetsTheRecordTheFileLineAndThePassword)
{
    Book b;
    QSignalSpy changed(&b.client.Context(), &SessionContext::AliasesChanged);
    EXPECT_TRUE(AliasBook::Remove(b.client.Context(), "Two"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(b.Aliases().Keys(), (QByteArrayList{"one", "three"}));
    EXPECT_EQ(b.Stored(), (QByteArrayList{"one=one", "three=three"}));
    EXPECT_TRUE(WaitUntil([&] { return !b.secrets.Now("two"); }));
    EXPECT_EQ(b.secrets.Now("three"), QByteArray("pw-three"));
    EXPECT_FALSE(AliasBook::Remove(b.client.Context(), "two"));
    EXPECT_EQ(changed.count(), 1);
}

TEST(AliasBook, RefusedRenamesSayWhyAndChangeNothing)
{
    const struct {
        QByteArray alias;
        QByteArray newName;
        QString problem;
    } cases[] = {
        {"two", "", QStringLiteral("Type the new name of the alias")},
        {"two", "   ", QStringLiteral("Type the new name of the alias")},
        {"two", " deux", QStringLiteral("The name cannot begin or end with a space")},
        {"two", QByteArray(65, 'x'), QStringLiteral("The name can be at most 64 characters long")},
        {"two", "de\tux", QStringLiteral("The name cannot hold control characters")},
        {"two", "THREE", QStringLiteral("An alias named THREE is stored already")},
        {"gone", "back", QStringLiteral("The alias gone is no longer stored")},
    };
    Book b;
    QSignalSpy changed(&b.client.Context(), &SessionContext::AliasesChanged);
    for (const auto& c : cases) {
        QString problem;
        EXPECT_FALSE(AliasBook::Rename(b.client.Context(), c.alias, c.newName, &problem)) << c.newName.data();
        EXPECT_EQ(problem, c.problem) << c.newName.data();
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(b.Stored(), (QByteArrayList{"one=one", "two=two", "three=three"}));
    EXPECT_EQ(b.secrets.Now("two"), QByteArray("pw-two"));
}

} // namespace
