#pragma once
// The composer's hand-offs as far as the client itself fills them: message variables and the
// iVovu tag reader. Windows that add their own hand-offs derive from this, so both stay filled.

#include "composer/TextExpansion.h"

class IchatSession;

class ClientComposerHandoffs : public VariableHandoffs {
public:
    ClientComposerHandoffs(Composer& composer, IchatSession& ichat) : VariableHandoffs(composer), ichat_(ichat) {}
    // Always forced: the dice, the dictionary and the macro preview want markup on every server.
    QByteArray ReadIchatTags(const QByteArray& text) override;

private:
    IchatSession& ichat_;
};
