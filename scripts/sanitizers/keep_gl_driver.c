/* Loaded into the sanitizer pass's test processes (LD_PRELOAD): Mesa's GL driver is
 * never unloaded, so that what it keeps allocated for the process's life stays
 * reachable and any report from it still carries the driver's name. Unloaded, the
 * driver's allocations are reported with no module at all, and no suppression could
 * tell them from ours. Every other library is closed as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <string.h>

int dlclose(void* handle)
{
    static int (*next)(void*) = NULL;
    struct link_map* map = NULL;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != NULL && map->l_name != NULL &&
        (strstr(map->l_name, "_dri.so") != NULL || strstr(map->l_name, "libgallium") != NULL)) {
        return 0;
    }
    if (next == NULL) {
        next = (int (*)(void*))dlsym(RTLD_NEXT, "dlclose");
    }
    return next(handle);
}
