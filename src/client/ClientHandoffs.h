#pragma once
// The composer's hand-offs as far as the client itself fills them: message variables and the
// iVovu tag reader, and the file-transfer command. Windows that add their own hand-offs derive from
// this, so all stay filled.

#include "composer/TextExpansion.h"

class IchatSession;
namespace Transfer {
class TransferManager;
}

class ClientComposerHandoffs : public VariableHandoffs {
public:
    ClientComposerHandoffs(Composer& composer, IchatSession& ichat, Transfer::TransferManager& transfers)
        : VariableHandoffs(composer), ichat_(ichat), transfers_(transfers)
    {
    }
    // Always forced: the dice, the dictionary and the macro preview want markup on every server.
    QByteArray ReadIchatTags(const QByteArray& text) override;
    bool FileCommand(const QByteArray& argument) override;

private:
    IchatSession& ichat_;
    Transfer::TransferManager& transfers_;
};
