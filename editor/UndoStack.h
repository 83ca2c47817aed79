// A bounded history of changes that can be undone and redone, each a
// command that knows how to undo and redo itself and what to call itself
// ("Remove 3 entries"). The oldest are forgotten first once the steps or the
// bytes they hold pass the bounds; the newest is always kept.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

class UndoCommand {
public:
    virtual ~UndoCommand() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // What the command did, as the menu names it after "Undo " or "Redo ".
    virtual std::string ActionText() const = 0;
    // The memory it holds, for the history's bound.
    virtual std::size_t Bytes() const = 0;
};

class UndoStack {
public:
    static constexpr std::size_t kMaxSteps = 4096;
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

    explicit UndoStack(std::size_t maxSteps = kMaxSteps, std::size_t maxBytes = kMaxBytes)
        : m_maxSteps(maxSteps), m_maxBytes(maxBytes) {}

    // Takes a command already done; what could be redone is forgotten.
    void Push(std::unique_ptr<UndoCommand> done);
    bool CanUndo() const { return m_done > 0; }
    bool CanRedo() const { return m_done < m_commands.size(); }
    // Each does nothing when there is nothing to undo or redo.
    void Undo();
    void Redo();
    // "Undo Remove 3 entries"; empty when there is nothing to undo.
    std::string UndoText() const;
    std::string RedoText() const;
    std::size_t Steps() const { return m_commands.size(); }
    std::size_t Bytes() const { return m_bytes; }

private:
    std::size_t m_maxSteps;
    std::size_t m_maxBytes;
    std::deque<std::unique_ptr<UndoCommand>> m_commands;
    std::size_t m_done = 0;  // the commands before this index are done
    std::size_t m_bytes = 0;
};
