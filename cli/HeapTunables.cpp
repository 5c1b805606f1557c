// SPDX-License-Identifier: GPL-3.0-or-later
// See HeapTunables.h.
#include "HeapTunables.h"

#include <cstdlib>
#include <cstring>

namespace {

// The length of the name of the tunable that starts at item: up to '=' or ':'.
size_t nameLength(const char *item)
{
    return std::strcspn(item, "=:");
}

// Whether the colon-separated list sets the tunable named name (length bytes).
bool sets(const char *list, const char *name, size_t length)
{
    for (const char *item = list; *item;) {
        if (nameLength(item) == length && std::strncmp(item, name, length) == 0 && item[length] == '=')
            return true;
        item += std::strcspn(item, ":");
        if (*item == ':')
            ++item;
    }
    return false;
}

} // namespace

namespace HeapTunables {

char *merged(const char *user, const char *ours)
{
    if (!user)
        user = "";
    const size_t userLength = std::strlen(user);
    char *out = static_cast<char *>(std::malloc(userLength + std::strlen(ours) + 2));
    if (!out)
        return nullptr;
    std::memcpy(out, user, userLength + 1);
    char *end = out + userLength;
    for (const char *item = ours; *item;) {
        const size_t itemLength = std::strcspn(item, ":");
        if (itemLength > 0 && !sets(user, item, nameLength(item))) {
            if (end != out && end[-1] != ':')
                *end++ = ':';
            std::memcpy(end, item, itemLength);
            end += itemLength;
            *end = '\0';
        }
        item += itemLength;
        if (*item == ':')
            ++item;
    }
    return out;
}

void restoreUsers()
{
    const char *user = std::getenv(UserVariable);
    if (!user)
        return;
    if (*user)
        setenv("GLIBC_TUNABLES", user, 1);
    else
        unsetenv("GLIBC_TUNABLES");
    unsetenv(UserVariable);
}

} // namespace HeapTunables
