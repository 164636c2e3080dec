#pragma once

#include <cstddef>

namespace qirt {

// Pages of a file's mapping that vanish under a read: the file cut short behind its lease (an
// open with O_TRUNC but no write access breaks none), or a disk that fails. The kernel answers
// such a read with SIGBUS, which would end the program; the handler that this installs puts a
// page of zeros in the lost page's place instead, marks the mapping lost, and lets the read go
// on. Whoever holds the mapping then drops what it read from it.
//
// A signal handler can reach only what is global, so the mappings watched are the one piece of
// process-wide state in the engine. The handler's owner is whoever calls install().
class LostPages {
public:
    // Installs the SIGBUS handler, once; SIGBUS elsewhere keeps its former handling. Call it
    // before the first file is mapped. False when it cannot be installed: nothing may be mapped.
    static bool install() noexcept;
    // Whether the handler is installed.
    static bool installed() noexcept;
    // A descriptor that turns readable each time a watched mapping loses a page, for an event
    // loop to watch; -1 when none could be had. Read it to clear it.
    static int notifier() noexcept;

    // Watches [data, data + size) for as long as it lives. Move-only.
    class Watch {
    public:
        Watch() = default;
        Watch(Watch&& other) noexcept;
        Watch& operator=(Watch&& other) noexcept;
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        ~Watch();

        // A watch over the mapping, or an empty one when the handler is not installed or too
        // many mappings are watched: such a mapping must not be read where pages can vanish.
        static Watch over(const char* data, std::size_t size) noexcept;

        bool active() const noexcept { return slot_ >= 0; }
        // Whether a page of the mapping was lost, and read as zeros since.
        bool lost() const noexcept;

    private:
        void end() noexcept;

        int slot_ = -1;
    };
};

} // namespace qirt
