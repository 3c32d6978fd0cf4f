/*
 * Gives each storage test its own temporary folder, removed with the test object, plus helpers
 * that write and read whole files. Get returns "<missing>" when a read fails, so the comparison
 * fails visibly.
 */
#pragma once
// A scratch folder per test and whole-file helpers for the storage tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class StorageTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    static void Put(const QString& path, QByteArrayView bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes.data(), bytes.size()), bytes.size());
    }
    static QByteArray Get(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir_;
};

// Shows byte arrays to gtest as text and hex, so NUL and control bytes are visible in failures.
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << "\" (" << b.toHex(' ').toStdString() << ')';
}
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
