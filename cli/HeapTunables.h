// SPDX-License-Identifier: GPL-3.0-or-later
// The heap settings the starter (launcher.cpp) gives the converter through glibc's
// GLIBC_TUNABLES, joined to the user's own, and taken back out by the converter so that
// programs it starts see the user's environment. C library only: the starter loads nothing
// else.
#pragma once

namespace HeapTunables {

// The variable that carries the user's own GLIBC_TUNABLES from the starter to the
// converter, empty when the user had none.
inline constexpr char UserVariable[] = "CARDIMEX_USER_GLIBC_TUNABLES";

// The user's tunables (null or empty: none) with ours appended, ':' between; one of ours
// whose name the user's set already is left out, so the user's value holds (glibc takes
// the last value a name is given). A string from malloc, null when out of memory.
char *merged(const char *user, const char *ours);

// In the converter, before anything else: GLIBC_TUNABLES back as the user had it (unset
// when the user had none) and UserVariable gone. Nothing when the starter did not run.
void restoreUsers();

} // namespace HeapTunables
