/* Preloaded ahead of the shared AddressSanitizer runtime in the sanitizer pass: the
 * large blocks Mesa's software GL driver allocates itself come from the C library's
 * heap instead of the sanitizer's. The driver is not instrumented, so nothing is lost,
 * but it allocates a vertex buffer of a few hundred kilobytes on every draw call, and
 * the sanitizer maps and unmaps every block that large: each frame then faults in fresh
 * pages, which makes drawing several times slower and stops parallel test processes
 * from scaling. These blocks hold the driver's vertices, pixels and per-frame data,
 * never our objects; anything the leak checker might miss through them was allocated
 * by the driver, whose reports are suppressed anyway. Every other allocation, and every
 * block the sanitizer owns, is left to the sanitizer. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);

void* __interceptor_malloc(size_t size) __attribute__((weak));
void* __interceptor_calloc(size_t count, size_t size) __attribute__((weak));
void* __interceptor_realloc(void* pointer, size_t size) __attribute__((weak));
void* __interceptor_aligned_alloc(size_t alignment, size_t size) __attribute__((weak));
void* __interceptor_memalign(size_t alignment, size_t size) __attribute__((weak));
int __interceptor_posix_memalign(void** out, size_t alignment, size_t size) __attribute__((weak));
void __interceptor_free(void* pointer) __attribute__((weak));
size_t __interceptor_malloc_usable_size(void* pointer) __attribute__((weak));
int __sanitizer_get_ownership(const volatile void* pointer) __attribute__((weak));

/* Smaller blocks come from the sanitizer's size classes, which reuse their memory. */
enum { large_block = 64 * 1024 };

/* The driver's code: the address range of its loaded segments, set when it is opened. */
static _Atomic uintptr_t driver_begin = 0;
static _Atomic uintptr_t driver_end = 0;

static int is_driver(const char* name)
{
    return name != NULL && (strstr(name, "_dri.so") != NULL || strstr(name, "libgallium") != NULL);
}

static int large_from_driver(size_t size, const void* return_address)
{
    uintptr_t address = (uintptr_t)return_address;
    return size >= large_block && address >= atomic_load_explicit(&driver_begin, memory_order_acquire) &&
           address < atomic_load_explicit(&driver_end, memory_order_acquire);
}

static int driver_segments(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    (void)data;
    if (!is_driver(info->dlpi_name)) {
        return 0;
    }
    uintptr_t begin = UINTPTR_MAX, end = 0;
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
        if (segment->p_type != PT_LOAD) {
            continue;
        }
        uintptr_t start = info->dlpi_addr + segment->p_vaddr;
        if (start < begin) {
            begin = start;
        }
        if (start + segment->p_memsz > end) {
            end = start + segment->p_memsz;
        }
    }
    if (begin < end) {
        atomic_store_explicit(&driver_end, 0, memory_order_release);
        atomic_store_explicit(&driver_begin, begin, memory_order_release);
        atomic_store_explicit(&driver_end, end, memory_order_release);
    }
    return 1;
}

void* dlopen(const char* file, int mode)
{
    static void* (*next)(const char*, int) = NULL;
    if (next == NULL) {
        next = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
    }
    void* handle = next(file, mode);
    if (handle != NULL && is_driver(file)) {
        dl_iterate_phdr(driver_segments, NULL);
    }
    return handle;
}

/* The driver is never unloaded either: what it keeps allocated for the process's life
 * stays reachable and any report from it still carries the driver's name, and its
 * blocks in the C library's heap keep an owner. */
int dlclose(void* handle)
{
    static int (*next)(void*) = NULL;
    struct link_map* map = NULL;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != NULL && is_driver(map->l_name)) {
        return 0;
    }
    if (next == NULL) {
        next = (int (*)(void*))dlsym(RTLD_NEXT, "dlclose");
    }
    return next(handle);
}

/* The blocks handed out from the C library's heap: an open-addressed set of their
 * addresses, so that free and realloc send each block back to the heap it came from.
 * Only a few hundred are live at a time. */
enum { block_slots = 1 << 16 };
static uintptr_t blocks[block_slots];
static atomic_flag blocks_lock = ATOMIC_FLAG_INIT;

static void lock_blocks(void)
{
    while (atomic_flag_test_and_set_explicit(&blocks_lock, memory_order_acquire)) {
    }
}

static void unlock_blocks(void)
{
    atomic_flag_clear_explicit(&blocks_lock, memory_order_release);
}

static size_t slot_of(uintptr_t address)
{
    return (size_t)((address >> 4) * 0x9E3779B97F4A7C15ull >> 48) & (block_slots - 1);
}

/* The slot that holds the address, or the empty slot that ends its run of probes. */
static size_t slot_for(uintptr_t address)
{
    size_t slot = slot_of(address);
    size_t probes = 0;
    while (blocks[slot] != 0 && blocks[slot] != address) {
        if (++probes == block_slots) {
            /* Four gigabytes of live driver blocks: no run of the suite gets here. */
            static const char full[] = "driver_heap: too many live driver blocks\n";
            write(2, full, sizeof full - 1);
            abort();
        }
        slot = (slot + 1) & (block_slots - 1);
    }
    return slot;
}

static void* remember(void* block)
{
    if (block == NULL) {
        return NULL;
    }
    lock_blocks();
    blocks[slot_for((uintptr_t)block)] = (uintptr_t)block;
    unlock_blocks();
    return block;
}

/* Removes the block from the set; false if it is not one of ours. */
static int forget(const void* block)
{
    lock_blocks();
    size_t hole = slot_for((uintptr_t)block);
    if (blocks[hole] == 0) {
        unlock_blocks();
        return 0;
    }
    /* Linear probing: move later entries of the run back over the hole. */
    size_t next = (hole + 1) & (block_slots - 1);
    while (blocks[next] != 0) {
        size_t home = slot_of(blocks[next]);
        if (((next - home) & (block_slots - 1)) >= ((next - hole) & (block_slots - 1))) {
            blocks[hole] = blocks[next];
            hole = next;
        }
        next = (next + 1) & (block_slots - 1);
    }
    blocks[hole] = 0;
    unlock_blocks();
    return 1;
}

static int held(const void* block)
{
    lock_blocks();
    int found = blocks[slot_for((uintptr_t)block)] != 0;
    unlock_blocks();
    return found;
}

/* The sanitizer's allocator, or the C library's in a process without the sanitizer (the
 * shell, the X server and ctest inherit the preload too). */
static void* any_malloc(size_t size)
{
    return __interceptor_malloc ? __interceptor_malloc(size) : __libc_malloc(size);
}

static int sanitizer_owns(const void* pointer)
{
    return __sanitizer_get_ownership ? __sanitizer_get_ownership(pointer) : 0;
}

void* malloc(size_t size)
{
    if (large_from_driver(size, __builtin_return_address(0))) {
        return remember(__libc_malloc(size));
    }
    return any_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    if (size != 0 && count <= SIZE_MAX / size && large_from_driver(count * size, __builtin_return_address(0))) {
        return remember(__libc_calloc(count, size));
    }
    return __interceptor_calloc ? __interceptor_calloc(count, size) : __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size)
{
    if (pointer == NULL && large_from_driver(size, __builtin_return_address(0))) {
        return remember(__libc_malloc(size));
    }
    if (pointer == NULL || sanitizer_owns(pointer) || !forget(pointer)) {
        return __interceptor_realloc ? __interceptor_realloc(pointer, size) : __libc_realloc(pointer, size);
    }
    void* moved = __libc_realloc(pointer, size);
    if (moved != NULL) {
        return remember(moved);
    }
    if (size != 0) {
        remember(pointer); /* a failed growth leaves the old block in place */
    }
    return NULL;
}

void free(void* pointer)
{
    if (pointer != NULL && !sanitizer_owns(pointer) && forget(pointer)) {
        __libc_free(pointer);
    } else if (__interceptor_free) {
        __interceptor_free(pointer);
    } else {
        __libc_free(pointer);
    }
}

void* aligned_alloc(size_t alignment, size_t size)
{
    if (large_from_driver(size, __builtin_return_address(0))) {
        return remember(__libc_memalign(alignment, size));
    }
    return __interceptor_aligned_alloc ? __interceptor_aligned_alloc(alignment, size) : __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size)
{
    if (large_from_driver(size, __builtin_return_address(0))) {
        return remember(__libc_memalign(alignment, size));
    }
    return __interceptor_memalign ? __interceptor_memalign(alignment, size) : __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    int from_driver = large_from_driver(size, __builtin_return_address(0));
    if (!from_driver && __interceptor_posix_memalign) {
        return __interceptor_posix_memalign(out, alignment, size);
    }
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    void* block = __libc_memalign(alignment, size);
    if (block == NULL) {
        return ENOMEM;
    }
    *out = from_driver ? remember(block) : block;
    return 0;
}

size_t malloc_usable_size(void* pointer)
{
    if (__interceptor_malloc_usable_size && (pointer == NULL || sanitizer_owns(pointer) || !held(pointer))) {
        return __interceptor_malloc_usable_size(pointer);
    }
    static size_t (*libc_usable)(void*) = NULL;
    if (libc_usable == NULL) {
        void* libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
        libc_usable = (size_t(*)(void*))dlsym(libc, "malloc_usable_size");
    }
    return libc_usable(pointer);
}
