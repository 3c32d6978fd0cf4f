#pragma once
// The composer's hand-offs as far as the client itself fills them: message variables, the
// iVovu tag reader, private messages and the file-transfer command. Windows that add their own
// hand-offs derive from this, so all stay filled.

#include "composer/TextExpansion.h"

class IchatSession;
class PrivateMessages;
namespace Transfer {
class TransferManager;
}

class ClientComposerHandoffs : public VariableHandoffs {
public:
    ClientComposerHandoffs(Composer& composer, IchatSession& ichat, PrivateMessages& pms,
                           Transfer::TransferManager& transfers)
        : VariableHandoffs(composer), ichat_(ichat), pms_(pms), transfers_(transfers)
    {
    }
    // Always forced: the dice, the dictionary and the macro preview want markup on every server.
    QByteArray ReadIchatTags(const QByteArray& text) override;
    void SendPrivateMessage(SessionContext& client, const QByteArray& user, const QByteArray& text,
                            const QByteArray& style) override;
    bool IsFriend(const QByteArray& sender) override;
    void ClearRepliedSet() override;
    bool FileCommand(const QByteArray& argument) override;

private:
    IchatSession& ichat_;
    PrivateMessages& pms_;
    Transfer::TransferManager& transfers_;
};
