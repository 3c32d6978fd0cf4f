#include "session/VovuClient.h"

#include "session/Connection.h"
#include "session/VovuCookieJar.h"
#include "storage/IniFile.h"

#include <QNetworkAccessManager>

VovuClient::VovuClient(ProfilePaths paths, Prompter& prompter, SecretStore& secrets, QObject* parent)
    : QObject(parent),
      paths_(std::move(paths)),
      prompter_(prompter),
      secrets_(secrets),
      userStore_(std::make_unique<QSettings>(paths_.ConfigFile(QStringLiteral("VesperVovu.conf")),
                                             QSettings::IniFormat)),
      network_(std::make_unique<QNetworkAccessManager>())
{
    cookies_ = new VovuCookieJar(network_.get());
    network_->setCookieJar(cookies_);
    connection_ = std::make_unique<VovuConnection>(*this);
}

VovuClient::~VovuClient() = default;

QByteArray VovuClient::VSet(QByteArrayView section, QByteArrayView key, const QByteArray& def) const
{
    return ReadIniValue(section, key, def, paths_.ProgramFile(QStringLiteral("vset.ini")));
}

QByteArray VovuClient::VerInfo(QByteArrayView section, QByteArrayView key, const QByteArray& def) const
{
    return ReadIniValue(section, key, def, paths_.ProgramFile(QStringLiteral("vverinfo.ini")));
}

void VovuClient::LoadProtocolConstants()
{
    constants_.ychtVersion = VSet(Setting::YchtVersion.section, Setting::YchtVersion.key, Setting::YchtVersion.def.toByteArray());
    constants_.defFilter = VSet(Setting::DefFilter.section, Setting::DefFilter.key, Setting::DefFilter.def.toByteArray());
}
