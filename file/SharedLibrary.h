// A shared library opened when a program first needs it, not at its start:
// a program or command that never needs it neither loads nor relocates it.
#pragma once

#include <optional>

namespace file {

class SharedLibrary {
public:
    // The library of this soname: the version the headers describe.
    explicit SharedLibrary(const char* soname);

    // Binds function to the library's symbol `name`; false when either is missing.
    template <typename Function>
    bool Bind(Function& function, const char* name) {
        function = reinterpret_cast<Function>(Symbol(name));
        return function != nullptr;
    }

private:
    void* Symbol(const char* name) const;

    void* m_handle;  // never closed: what it holds may run until the process ends
};

// The table of a library's functions that bindAll(library, table) binds;
// nullopt when the library or any of them is missing.
template <typename Table, typename BindAll>
std::optional<Table> OpenLibrary(const char* soname, BindAll bindAll) {
    SharedLibrary library(soname);
    Table table{};
    if (bindAll(library, table)) return table;
    return std::nullopt;
}

}  // namespace file
