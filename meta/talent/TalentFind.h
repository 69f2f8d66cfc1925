// Finding a page's controls by name below its root, and binding a button
// after removing its earlier listeners.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "framework/ui/PageLookup.h"

namespace talentfind {

using pagelookup::Bind;
using pagelookup::Find;
using pagelookup::FindObject;

}  // namespace talentfind
