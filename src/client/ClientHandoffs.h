#pragma once
// The composer's hand-offs as far as the client itself fills them: message variables, canned text
// and the iVovu tag reader. Windows that add their own hand-offs derive from this, so both stay filled.

#include "composer/TextExpansion.h"

class IchatSession;

class ClientComposerHandoffs : public VariableHandoffs {
public:
    ClientComposerHandoffs(Composer& composer, IchatSession& ichat) : VariableHandoffs(composer), ichat_(ichat) {}
    // Always forced: the dice, the dictionary and the macro preview want markup on every server.
    QByteArray ReadIchatTags(const QByteArray& text) override;
    // Macros, emotions and quotes come from the composer's canned text.
    bool RunMacro(const QByteArray& nameAndArguments) override;
    bool RunEmotion(const QByteArray& name, const QByteArray& target) override;
    std::optional<QByteArray> PickQuote(const QByteArray& name) override;

private:
    IchatSession& ichat_;
};
