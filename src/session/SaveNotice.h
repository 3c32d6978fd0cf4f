#pragma once
// Saves that fail. Every failure goes to the log; the user is told once per file, not on each
// retry of the same save, and again only after a save of that file has worked in between.

#include <QSet>
#include <QString>
#include <functional>

class SaveNotice {
public:
    using Tell = std::function<void(const QString& text)>;
    explicit SaveNotice(Tell tell) : tell_(std::move(tell)) { }

    // The result of writing the file at path; returns ok.
    bool Note(bool ok, const QString& path);

private:
    Tell tell_;
    QSet<QString> told_;
};
