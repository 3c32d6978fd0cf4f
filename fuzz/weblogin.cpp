// The answers of the web login: the identities page of alias retrieval and the messenger's buddy
// list page and nested group text. Any bytes give a value; an alias read is never empty, never
// longer than its cap and never holds a control byte, since it becomes a table key and window text.
#include "messenger/BuddyListText.h"
#include "session/AliasRetrieval.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray page(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto identities = ReadIdentitiesPage(page)) {
        for (const QByteArray& alias : identities->aliases) {
            if (alias.isEmpty() || alias.size() > IdentitiesPage::kMaxAlias ||
                std::any_of(alias.cbegin(), alias.cend(), [](char c) { return quint8(c) < 0x20; }))
                std::abort();
        }
    }
    for (const BuddyGroup& group : ParseBuddyListText(page).groups) {
        if (group.name.contains('\n'))
            std::abort();
    }
    ParseNestedList(page);
    BuddyGroupTextOnline(page);
    return 0;
}
