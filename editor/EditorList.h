// The editor's list as plain data: its entries (picture files and frames of
// strips), which of them are selected, and the caret, the entry the user
// works on. Every change of the entries is an operation here that goes into
// the list's history, so it can be undone and redone; the list box only
// shows what this holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/UndoStack.h"
#include "kinestrip/Converter.h"

// "1 entry", "3 entries": how the history counts what a change touched.
std::string EntriesText(std::size_t count);

struct EditorEntry {
    kinestrip::FrameSource source;
    // Its file was gone when a kept list came back; it stays, marked, so
    // that nothing the user put in the list is lost by a moved folder.
    bool missing = false;
};

// The selection and the caret (-1: none), as a change leaves them.
struct EditorSelection {
    std::vector<int> selected;  // ascending
    int caret = -1;
    bool operator==(const EditorSelection&) const = default;
};

class EditorList {
public:
    int Count() const { return int(m_entries.size()); }
    bool Empty() const { return m_entries.empty(); }
    const EditorEntry& At(int index) const { return m_entries[std::size_t(index)]; }
    // How entry i reads in the list: its path, "hero.ks, frame 3" for a
    // strip's frame, " (missing)" after either when its file was gone.
    std::string TextOf(int index) const;
    // A number that stays with an entry while it moves, for the view to
    // find it again (the list box's item data); copies get numbers of their own.
    std::uint64_t IdOf(int index) const { return m_ids[std::size_t(index)]; }

    bool IsSelected(int index) const { return m_selected[std::size_t(index)]; }
    EditorSelection Selection() const;
    int SelectedCount() const;
    int Caret() const { return m_caret; }

    // Selection is not a change of the list: it goes into no history.
    void Select(const EditorSelection& selection);
    void SelectAlone(int index);
    void SelectAll();

    // The changes; each returns false, and changes nothing, when it has
    // nothing to do. New entries go before index at (clamped to the list);
    // the selection stays with the entries it held. `action` names the
    // change in the history ("Add 3 entries").
    bool Insert(int at, const std::vector<kinestrip::FrameSource>& sources, const std::string& action);
    bool RemoveSelected();
    // The selected entries one place up (-1) or down (+1), as a block that
    // stops at the list's end; they stay selected, the caret moves with them.
    bool MoveSelected(int step);
    // Reverses or sorts naturally by name the selected entries in their
    // places, or the whole list when fewer than two are selected.
    bool ReverseSelected();
    bool SortSelectedByName();
    // Copies of the selected entries after the last of them, selected instead.
    bool DuplicateSelected();
    bool Clear();
    // The entries as the view rearranged them (a drag), by their ids, with
    // the selection it left; false when the order is the list's own or is
    // not a rearrangement of its entries.
    bool Rearranged(const std::vector<std::uint64_t>& ids, const EditorSelection& selection);

    // A list brought back from a file: no history before it.
    void Restore(std::vector<EditorEntry> entries, const EditorSelection& selection);

    UndoStack& History() { return m_history; }
    const UndoStack& History() const { return m_history; }

private:
    friend class EditorListSplice;
    friend class EditorListPermutation;

    // new[i] = old[order[i]], with the selection after it and the action's name.
    bool Permute(std::vector<std::uint32_t> order, const EditorSelection& after, std::string action);
    std::uint64_t NewId() { return ++m_lastId; }

    std::vector<EditorEntry> m_entries;
    std::vector<std::uint64_t> m_ids;
    std::vector<bool> m_selected;
    int m_caret = -1;
    std::uint64_t m_lastId = 0;
    UndoStack m_history;
};
