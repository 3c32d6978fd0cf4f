#pragma once
// The composer's hand-offs as far as the client itself fills them: the iVovu tag reader. Windows
// that add their own hand-offs derive from this, so the tag reader stays filled.

#include "composer/ComposerHandoffs.h"

class IchatSession;

class ClientComposerHandoffs : public ComposerHandoffs {
public:
    explicit ClientComposerHandoffs(IchatSession& ichat) : ichat_(ichat) {}
    // Always forced: the dice, the dictionary and the macro preview want markup on every server.
    QByteArray ReadIchatTags(const QByteArray& text) override;

private:
    IchatSession& ichat_;
};
