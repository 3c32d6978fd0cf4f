#pragma once
// "File Transfers": the downloads and uploads of the run in two lists, each row with a progress
// bar, its speed and the time left, refreshed every 500 ms from the transfer entries. It also
// opens the request dialog of each offer and the send dialog, as the transfer manager asks.

#include "transfer/TransferEntry.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

class MemIniFile;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class SendFileDialog;
namespace Transfer {
class TransferManager;
}

class FileTransfersWindow : public QWidget {
    Q_OBJECT
public:
    enum Column { UserColumn, FileColumn, ProgressColumn, SpeedColumn, LeftColumn, DescriptionColumn };

    FileTransfersWindow(Transfer::TransferManager& transfers, MemIniFile& settings, QWidget* parent = nullptr);

    QTreeWidget* Downloads() const { return lists_[0]; }
    QTreeWidget* Uploads() const { return lists_[1]; }
    // Brings the rows and cells up to date with the entries.
    void Refresh();

    // The row texts of an entry at a moment (ms since the epoch).
    struct RowTexts {
        QString progress, speed, left;
        int percent = 0;
    };
    static RowTexts TextsOf(const Transfer::Entry& entry, qint64 nowMs);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTreeWidget* ListInUse() const;
    Transfer::Direction DirectionOf(const QTreeWidget* list) const;
    QTreeWidgetItem* RowOf(const Transfer::Entry& entry);
    void UseList(QTreeWidget* list);
    void CancelSelected();
    void RemoveSelected();
    void ClearFinished();
    void OpenSelected(bool folder);
    void ShowRowMenu(QTreeWidget* list, const QPoint& at);
    void SelectionChanged();
    void OpenSendDialog(const QByteArray& to);
    void OpenRequestDialog(const QByteArray& sender);

    Transfer::TransferManager& transfers_;
    MemIniFile& settings_;
    QTreeWidget* lists_[2] = {};
    QMap<QByteArray, QTreeWidgetItem*> rows_[2]; // by lower-case token
    QSet<QByteArray> removed_[2];                // rows the user took away
    int inUse_ = 0;
    QProgressBar* selectedBar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* browse_ = nullptr;
    QTimer refresh_;
    QPointer<SendFileDialog> sendDialog_;
};
