// Profile pages: any bytes give a profile with its three cool links, without reading past the
// page, and the adult-wall test answers.
#include "people/ProfilePage.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray page(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ProfilePage profile = ParseProfilePage(page);
    if (profile.coolLinks.size() != 3)
        std::abort();
    if (!profile.complete && !profile.occupation.isEmpty())
        std::abort();
    IsAdultProfileWall(page);
    ProfileLinkOf(CleanProfileHtml(page));
    return 0;
}
