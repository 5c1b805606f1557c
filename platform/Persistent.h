// SPDX-License-Identifier: GPL-3.0-or-later
// Base of the objects that copy themselves from another object of their own class.
#pragma once

class TPersistent
{
public:
    virtual ~TPersistent() = default;
    // Copies source's content when source is of this object's class; does nothing otherwise.
    virtual void Assign(const TPersistent *source) = 0;
};
