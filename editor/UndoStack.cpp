/*
 * Undo and Redo move m_done through one deque and call the command it passes; Push cuts off what
 * could be redone, appends, then trims the oldest.
 */
#include "editor/UndoStack.h"

void UndoStack::Push(std::unique_ptr<UndoCommand> done) {
    while (m_commands.size() > m_done) {
        m_bytes -= m_commands.back()->Bytes();
        m_commands.pop_back();
    }
    m_bytes += done->Bytes();
    m_commands.push_back(std::move(done));
    ++m_done;
    // Every command held is done by now, so each one dropped from the front lowers m_done too.
    while (m_commands.size() > 1 && (m_commands.size() > m_maxSteps || m_bytes > m_maxBytes)) {
        m_bytes -= m_commands.front()->Bytes();
        m_commands.pop_front();
        --m_done;
    }
}

void UndoStack::Undo() {
    if (!CanUndo()) return;
    m_commands[--m_done]->Undo();
}

void UndoStack::Redo() {
    if (!CanRedo()) return;
    m_commands[m_done++]->Redo();
}

std::string UndoStack::UndoText() const { return CanUndo() ? "Undo " + m_commands[m_done - 1]->ActionText() : ""; }

std::string UndoStack::RedoText() const { return CanRedo() ? "Redo " + m_commands[m_done]->ActionText() : ""; }
