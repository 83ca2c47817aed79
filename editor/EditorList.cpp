/*
 * Keeps entries, their ids and their selection flags in parallel vectors, and edits entries and
 * ids through change objects that run both ways. An operation works out the selection before and
 * after, builds a splice or a permutation, runs its Redo and then pushes it onto the history, so
 * the first run takes the same path as a later redo. Changes record places, not ids, so each fits
 * only the list state it was made for and must run in history order. Restore alone replaces the
 * entries directly, and it drops the history with them.
 */
#include "editor/EditorList.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>

#include "file/NaturalOrder.h"

using kinestrip::FrameSource;

std::string EntriesText(std::size_t count) { return std::to_string(count) + (count == 1 ? " entry" : " entries"); }

namespace {

// Counts the vector's capacity, not its size, because the spare room is allocated too.
std::size_t BytesOf(const EditorSelection& selection) {
    return sizeof selection + selection.selected.capacity() * sizeof(int);
}

}  // namespace

// What every change keeps: the list, the selection before and after, and its name.
class EditorListChange : public UndoCommand {
public:
    EditorListChange(EditorList& list, EditorSelection before, EditorSelection after, std::string action)
        : m_list(list), m_before(std::move(before)), m_after(std::move(after)), m_action(std::move(action)) {}
    std::string ActionText() const override { return m_action; }

protected:
    std::size_t SelectionBytes() const { return BytesOf(m_before) + BytesOf(m_after) + m_action.capacity(); }

    // Refers back to the list whose history holds this change, so that list must stay at its
    // address as long as the change lives.
    EditorList& m_list;
    EditorSelection m_before;
    EditorSelection m_after;
    std::string m_action;
};

// Entries put in or taken out at their places: places[k] is where entry k
// stands in the longer of the two lists.
class EditorListSplice : public EditorListChange {
public:
    // The places must be ascending and as many as the entries and ids, since both directions walk
    // them once with a single cursor.
    EditorListSplice(EditorList& list, EditorSelection before, EditorSelection after, std::string action, bool inserts,
                     std::vector<int> places, std::vector<EditorEntry> entries, std::vector<std::uint64_t> ids)
        : EditorListChange(list, std::move(before), std::move(after), std::move(action)), m_inserts(inserts),
          m_places(std::move(places)), m_entries(std::move(entries)), m_ids(std::move(ids)) {}

    void Redo() override {
        m_inserts ? PutIn() : TakeOut();
        // Select has to follow the splice: it checks indices against the new count and gives the
        // flags their new length.
        m_list.Select(m_after);
    }
    void Undo() override {
        m_inserts ? TakeOut() : PutIn();
        m_list.Select(m_before);
    }
    std::size_t Bytes() const override {
        std::size_t bytes = sizeof *this + SelectionBytes() + m_places.capacity() * sizeof(int) +
                            m_ids.capacity() * sizeof(std::uint64_t) + m_entries.capacity() * sizeof(EditorEntry);
        // A path's characters can lie outside the entry object, so they are added to the size of
        // the array.
        for (const EditorEntry& entry : m_entries) bytes += entry.source.path.capacity();
        return bytes;
    }

private:
    // Merges the kept entries into the list in one pass. With A B C in the list, places {1, 3} and
    // entries X Y, the total is 5 and the result is A X B Y C.
    void PutIn() {
        std::vector<EditorEntry>& entries = m_list.m_entries;
        std::vector<std::uint64_t>& ids = m_list.m_ids;
        std::vector<EditorEntry> merged;
        std::vector<std::uint64_t> mergedIds;
        const std::size_t total = entries.size() + m_entries.size();
        merged.reserve(total);
        mergedIds.reserve(total);
        std::size_t old = 0, put = 0;
        for (std::size_t at = 0; at < total; ++at) {
            if (put < m_places.size() && std::size_t(m_places[put]) == at) {
                // Copied, not moved, because the change needs its entries again for the next undo
                // and redo round.
                merged.push_back(m_entries[put]);
                mergedIds.push_back(m_ids[put++]);
            } else {
                // The list's own entries can be moved, as the merged vector replaces them below.
                merged.push_back(std::move(entries[old]));
                mergedIds.push_back(ids[old++]);
            }
        }
        entries = std::move(merged);
        ids = std::move(mergedIds);
    }
    // Closes the gaps in place by shifting each kept entry down. Nothing is saved here, since the
    // change has held copies of the removed entries and their ids since it was built.
    void TakeOut() {
        std::vector<EditorEntry>& entries = m_list.m_entries;
        std::vector<std::uint64_t>& ids = m_list.m_ids;
        std::size_t kept = 0, taken = 0;
        for (std::size_t at = 0; at < entries.size(); ++at) {
            if (taken < m_places.size() && std::size_t(m_places[taken]) == at) {
                ++taken;
                continue;
            }
            // Before the first gap an entry already stands where it belongs, and moving it onto
            // itself could empty its path.
            if (kept != at) {
                entries[kept] = std::move(entries[at]);
                ids[kept] = ids[at];
            }
            ++kept;
        }
        entries.resize(kept);
        ids.resize(kept);
    }

    bool m_inserts;
    std::vector<int> m_places;
    std::vector<EditorEntry> m_entries;
    std::vector<std::uint64_t> m_ids;
};

// The same entries in another order: after[i] = before[order[i]].
class EditorListPermutation : public EditorListChange {
public:
    // The order must name every old place exactly once; a repeated place would read an entry that
    // has already been moved away.
    EditorListPermutation(EditorList& list, EditorSelection before, EditorSelection after, std::string action,
                          std::vector<std::uint32_t> order)
        : EditorListChange(list, std::move(before), std::move(after), std::move(action)), m_order(std::move(order)) {}

    void Redo() override {
        Do();
        m_list.Select(m_after);
    }
    // Runs the order backwards. With order {2, 0, 1}, A B C had become C A B; now C goes to place
    // 2, A to 0 and B to 1, which gives A B C again.
    void Undo() override {
        std::vector<EditorEntry> entries(m_order.size());
        std::vector<std::uint64_t> ids(m_order.size());
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            entries[m_order[i]] = std::move(m_list.m_entries[i]);
            ids[m_order[i]] = m_list.m_ids[i];
        }
        m_list.m_entries = std::move(entries);
        m_list.m_ids = std::move(ids);
        m_list.Select(m_before);
    }
    std::size_t Bytes() const override {
        return sizeof *this + SelectionBytes() + m_order.capacity() * sizeof(std::uint32_t);
    }

    // Builds the new order in fresh vectors, because writing in place would overwrite entries
    // still to be read.
    void Do() {
        std::vector<EditorEntry> entries(m_order.size());
        std::vector<std::uint64_t> ids(m_order.size());
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            entries[i] = std::move(m_list.m_entries[m_order[i]]);
            ids[i] = m_list.m_ids[m_order[i]];
        }
        m_list.m_entries = std::move(entries);
        m_list.m_ids = std::move(ids);
    }

private:
    std::vector<std::uint32_t> m_order;
};

std::string EditorList::TextOf(int index) const {
    const EditorEntry& entry = At(index);
    std::string text = entry.source.path;
    // Strip frames are stored counting from 0 and shown counting from 1, so stored frame 2 reads
    // "frame 3".
    if (entry.source.IsStripFrame()) text += ", frame " + std::to_string(*entry.source.stripFrame + 1);
    if (entry.missing) text += " (missing)";
    return text;
}

EditorSelection EditorList::Selection() const {
    EditorSelection selection;
    // Walking the flags upwards yields ascending indices, which the operations below rely on when
    // they use front, back and binary search or take the selection as splice places.
    for (std::size_t i = 0; i < m_selected.size(); ++i)
        if (m_selected[i]) selection.selected.push_back(int(i));
    selection.caret = m_caret;
    return selection;
}

int EditorList::SelectedCount() const { return int(std::count(m_selected.begin(), m_selected.end(), true)); }

// Replaces the whole selection. Indices outside the list are dropped, repeated ones do no harm,
// and a caret outside the list becomes -1, so a selection from elsewhere can be passed in
// unchecked.
void EditorList::Select(const EditorSelection& selection) {
    m_selected.assign(m_entries.size(), false);
    for (const int index : selection.selected)
        if (index >= 0 && index < Count()) m_selected[std::size_t(index)] = true;
    m_caret = selection.caret >= 0 && selection.caret < Count() ? selection.caret : -1;
}

void EditorList::SelectAlone(int index) { Select({{index}, index}); }

void EditorList::SelectAll() {
    m_selected.assign(m_entries.size(), true);
    // A caret that is already set stays where it is; only a list without one gets the first entry.
    if (m_caret < 0 && !m_entries.empty()) m_caret = 0;
}

bool EditorList::Insert(int at, const std::vector<FrameSource>& sources, const std::string& action) {
    if (sources.empty()) return false;
    // An index below 0 inserts at the start and one past the end appends.
    at = std::clamp(at, 0, Count());
    const int added = int(sources.size());
    EditorSelection before = Selection(), after;
    // Entries at or after the insertion point slide up by the number added. Inserting 2 entries at
    // 2 turns the selection {1, 3} into {1, 5}; the caret follows the same rule, and -1 stays -1.
    for (const int index : before.selected) after.selected.push_back(index < at ? index : index + added);
    after.caret = before.caret < 0 || before.caret < at ? before.caret : before.caret + added;
    std::vector<int> places(sources.size());
    std::iota(places.begin(), places.end(), at);
    std::vector<EditorEntry> entries;
    std::vector<std::uint64_t> ids;
    for (const FrameSource& source : sources) {
        entries.push_back({source, false});
        // Ids are drawn once and kept in the change, so an entry that is undone and redone comes
        // back under the same id.
        ids.push_back(NewId());
    }
    auto change = std::make_unique<EditorListSplice>(*this, std::move(before), std::move(after), action, true,
                                                     std::move(places), std::move(entries), std::move(ids));
    change->Redo();
    m_history.Push(std::move(change));
    return true;
}

bool EditorList::RemoveSelected() {
    EditorSelection before = Selection();
    if (before.selected.empty()) return false;
    std::vector<EditorEntry> entries;
    std::vector<std::uint64_t> ids;
    for (const int index : before.selected) {
        // Entries and ids are copied while they are still in the list; Undo puts these copies
        // back.
        entries.push_back(At(index));
        ids.push_back(IdOf(index));
    }
    std::vector<int> places = before.selected;
    const std::string action = "Remove " + EntriesText(places.size());
    // The empty selection after the change leaves nothing selected and no caret.
    auto change = std::make_unique<EditorListSplice>(*this, std::move(before), EditorSelection{}, action, false,
                                                     std::move(places), std::move(entries), std::move(ids));
    change->Redo();
    m_history.Push(std::move(change));
    return true;
}

bool EditorList::Clear() {
    if (Empty()) return false;
    std::vector<int> places(m_entries.size());
    std::iota(places.begin(), places.end(), 0);
    // The current selection and copies of all entries and ids are taken here, before Redo empties
    // the list.
    auto change = std::make_unique<EditorListSplice>(*this, Selection(), EditorSelection{}, "Clear list", false,
                                                     std::move(places), m_entries, m_ids);
    change->Redo();
    m_history.Push(std::move(change));
    return true;
}

bool EditorList::DuplicateSelected() {
    const EditorSelection before = Selection();
    if (before.selected.empty()) return false;
    // The copies form one block behind the last selected entry, even when the selection has gaps:
    // {0, 2} puts them at 3 and 4.
    const int first = before.selected.back() + 1;
    std::vector<int> places(before.selected.size());
    std::iota(places.begin(), places.end(), first);
    std::vector<EditorEntry> entries;
    std::vector<std::uint64_t> ids;
    for (const int index : before.selected) {
        // The whole entry is copied, including its missing mark.
        entries.push_back(At(index));
        ids.push_back(NewId());
    }
    // The copies are the selection now.
    const EditorSelection after{places, places.back()};
    const std::string action = "Duplicate " + EntriesText(places.size());
    auto change = std::make_unique<EditorListSplice>(*this, before, after, action, true, std::move(places),
                                                     std::move(entries), std::move(ids));
    change->Redo();
    m_history.Push(std::move(change));
    return true;
}

// Records and runs a reordering without checking whether it moves anything, so callers must turn
// away the cases with nothing to do.
bool EditorList::Permute(std::vector<std::uint32_t> order, const EditorSelection& after, std::string action) {
    auto change =
        std::make_unique<EditorListPermutation>(*this, Selection(), after, std::move(action), std::move(order));
    change->Redo();
    m_history.Push(std::move(change));
    return true;
}

namespace {

std::vector<std::uint32_t> Identity(std::size_t count) {
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    return order;
}

// The selection and caret carried along with their entries by a permutation.
EditorSelection Carried(const std::vector<std::uint32_t>& order, const EditorSelection& before) {
    // Inverts the order: order tells which old place fills a new one, while the selection needs
    // the new place of an old one.
    std::vector<int> placeOf(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) placeOf[order[i]] = int(i);
    EditorSelection after;
    for (const int index : before.selected) after.selected.push_back(placeOf[std::size_t(index)]);
    // A reordering can mix up the indices, and a selection has to be ascending.
    std::sort(after.selected.begin(), after.selected.end());
    after.caret = before.caret < 0 ? -1 : placeOf[std::size_t(before.caret)];
    return after;
}

}  // namespace

// Expects a step of -1 or +1. If the foremost selected entry is already at the end it moves
// towards, nothing moves at all, so the selected entries keep their distances.
bool EditorList::MoveSelected(int step) {
    const EditorSelection before = Selection();
    const std::vector<int>& selected = before.selected;
    if (selected.empty() || (step < 0 && selected.front() == 0) || (step > 0 && selected.back() == Count() - 1))
        return false;
    // With four entries and {1, 2} moving up, the swaps give 1 0 2 3 and then 1 2 0 3: the
    // unselected entry 0 drops below the block. Swapping from the other side would carry a
    // neighbour along and break the block.
    std::vector<std::uint32_t> order = Identity(m_entries.size());
    // Each selected entry changes places with its neighbour, nearest the end it moves to first.
    if (step < 0)
        for (const int index : selected) std::swap(order[std::size_t(index - 1)], order[std::size_t(index)]);
    else
        for (auto it = selected.rbegin(); it != selected.rend(); ++it)
            std::swap(order[std::size_t(*it)], order[std::size_t(*it + 1)]);
    EditorSelection after = Carried(order, before);
    // The entry the user works on stays the caret; else the last one moved.
    if (!std::binary_search(selected.begin(), selected.end(), before.caret)) after.caret = selected.back() + step;
    const std::string action = "Move " + EntriesText(selected.size()) + (step < 0 ? " up" : " down");
    return Permute(std::move(order), after, action);
}

namespace {

// The places a rearrangement works on: the selected ones when there are
// several, else every place.
std::vector<std::uint32_t> PlacesToRearrange(const EditorSelection& selection, std::size_t count) {
    // One selected entry has nothing to change places with, so it counts as no choice and the
    // whole list is taken.
    if (selection.selected.size() >= 2)
        return std::vector<std::uint32_t>(selection.selected.begin(), selection.selected.end());
    return Identity(count);
}

}  // namespace

bool EditorList::ReverseSelected() {
    if (Count() < 2) return false;
    const EditorSelection before = Selection();
    const std::vector<std::uint32_t> places = PlacesToRearrange(before, m_entries.size());
    std::vector<std::uint32_t> order = Identity(m_entries.size());
    // Mirrors the entries among their own places only: for places 1, 3 and 4, place 1 gets entry
    // 4, 3 keeps its own and 4 gets entry 1.
    for (std::size_t i = 0; i < places.size(); ++i) order[places[i]] = places[places.size() - 1 - i];
    const EditorSelection after = Carried(order, before);
    return Permute(std::move(order), after, "Reverse " + EntriesText(places.size()));
}

bool EditorList::SortSelectedByName() {
    if (Count() < 2) return false;
    const EditorSelection before = Selection();
    const std::vector<std::uint32_t> places = PlacesToRearrange(before, m_entries.size());
    std::vector<std::string> texts(m_entries.size());
    // Texts are built once per place instead of in every comparison. Places that take no part keep
    // an empty text that is never compared.
    for (const std::uint32_t place : places) texts[place] = TextOf(int(place));
    std::vector<std::uint32_t> chosen = places;
    // Entries with equal texts keep their present order, so sorting a sorted list again changes
    // nothing.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return file::NaturalLess(texts[a], texts[b]); });
    // Already in order, so no empty step enters the history.
    if (chosen == places) return false;
    std::vector<std::uint32_t> order = Identity(m_entries.size());
    for (std::size_t i = 0; i < places.size(); ++i) order[places[i]] = chosen[i];
    const EditorSelection after = Carried(order, before);
    return Permute(std::move(order), after, "Sort " + EntriesText(places.size()) + " by name");
}

bool EditorList::Rearranged(const std::vector<std::uint64_t>& ids, const EditorSelection& selection) {
    if (ids.size() != m_ids.size() || ids == m_ids) return false;
    // Pairs of id and present place, sorted by id, let each id from the view be found by binary
    // search.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> placeOfId;
    for (std::size_t i = 0; i < m_ids.size(); ++i) placeOfId.emplace_back(m_ids[i], std::uint32_t(i));
    std::sort(placeOfId.begin(), placeOfId.end());
    std::vector<std::uint32_t> order;
    std::vector<bool> used(m_ids.size(), false);
    for (const std::uint64_t id : ids) {
        const auto found = std::lower_bound(placeOfId.begin(), placeOfId.end(), std::make_pair(id, std::uint32_t(0)));
        // Refuses an unknown id or one given twice. As the lengths are equal, passing this for
        // every id proves that the order is a full permutation.
        if (found == placeOfId.end() || found->first != id || used[found->second]) return false;
        used[found->second] = true;
        order.push_back(found->second);
    }
    std::size_t moved = 0;
    // Counts the places whose entry differs, for the action's name when nothing is selected: order
    // {1, 2, 0} counts 3.
    for (std::size_t i = 0; i < order.size(); ++i) moved += order[i] != i;
    return Permute(std::move(order), selection,
                   "Move " + EntriesText(selection.selected.empty() ? moved : selection.selected.size()));
}

void EditorList::Restore(std::vector<EditorEntry> entries, const EditorSelection& selection) {
    m_entries = std::move(entries);
    m_ids.clear();
    // Numbering goes on from the last id, so no id of the former list returns for a different
    // entry.
    for (std::size_t i = 0; i < m_entries.size(); ++i) m_ids.push_back(NewId());
    Select(selection);
    // Earlier changes hold places in the list just replaced and could not be undone on this one.
    m_history = UndoStack();
}
