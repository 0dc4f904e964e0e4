/*
 * Fills the fixed slots in order; a full list throws before anything is stored or counted, so it
 * stays unchanged.
 */
#include "selection_list.h"

#include "run_error.h"

namespace updater {

void SelectionList::append(SelectedFile file)
{
    if (count_ >= kSlots)
        throw RunError(ErrorNumber::IndexOutOfRange,
                       "więcej niż " + std::to_string(kSlots) + " plików do aktualizacji");
    slots_[static_cast<std::size_t>(count_)] = std::move(file);
    ++count_;
}

}  // namespace updater
