#pragma once

// What the user is told of a stored file that could not be read: which file
// it was, what became of it and where its text is kept. The texts are the
// skin's, each with one text placeholder for the kept copy's path.

#include <string>
#include <string_view>

#include "platform/ui/ui_context.h"
#include "profile/file_damage.h"

namespace halvorn {

std::string_view DamageNoticeKey(DamagedFile kind);

// The translated text of the damage's key with the copy's path filled in.
std::string DamageNoticeText(const ui::LanguageTable& language, const FileDamage& damage);

}  // namespace halvorn
