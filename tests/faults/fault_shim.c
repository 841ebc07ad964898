/* Fault injection for the fault tests, loaded into a program with LD_PRELOAD.
 *
 * It watches the system calls that change a file whose path contains
 * TELVANE_FAULT_FILE (default "profiles.qor", so the store file and its
 * journal; several names separated by ':', "profiles.qor:telvane-report.txt"
 * for the store and the converter's report with their temporaries): writes,
 * syncs, truncations, opens for writing, removals and renames, and the syncs
 * of the folder that holds such a file. TELVANE_FAULT says what happens at
 * the Nth such call (counted from 1 over the whole process):
 *   kill:N      the process is killed with SIGKILL before call N runs
 *   full:N      call N and every later write or truncation fails with ENOSPC
 *               (the disk is full from then on); syncs fail with ENOSPC too
 *   eio:N       call N alone fails with EIO
 *   stop:N      the process stops itself with SIGSTOP before call N runs
 *               (it goes on at SIGCONT), holding whatever it holds
 *   readonly    every open for writing, creation, removal and rename fails
 *               with EROFS, as on a file system mounted read-only
 * Files opened without a name (O_TMPFILE) are watched too, whichever folder
 * they are in: the programs under test make them only to put a new store in
 * place, and the link that gives one its name is a watched call like the
 * others (linkat, unlinkat). With TELVANE_FAULT_NO_TMPFILE set, such opens fail
 * with EOPNOTSUPP, as on a file system that has no unnamed files.
 * With TELVANE_FAULT_COUNT set to a file name, the number of calls seen is
 * written there when the process exits normally, so a test knows how many
 * points a run has. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

enum mode { kNone, kKill, kStop, kFull, kEio, kReadOnly };

static enum mode g_mode = kNone;
static long g_at = 0;
static long g_calls = 0;
/* The watched names. */
#define MAX_NAMES 8
static char g_names[MAX_NAMES][256] = {"profiles.qor"};
static int g_name_count = 1;
static int g_ready = 0;
static int g_no_tmpfile = 0;
/* The descriptors of unnamed files this process has open. */
#define MAX_FDS 4096
static unsigned char g_unnamed[MAX_FDS];

static char g_count_file[4096];

static void finish(void) {
  const char* out = g_count_file;
  if (*out == '\0') return;
  FILE* f = fopen(out, "w");
  if (f == NULL) return;
  fprintf(f, "%ld\n", g_calls);
  fclose(f);
}

static void setup(void) __attribute__((constructor));

static void setup(void) {
  if (g_ready) return;
  g_ready = 1;
  const char* file = getenv("TELVANE_FAULT_FILE");
  if (file != NULL && *file != '\0') {
    g_name_count = 0;
    for (const char* at = file; *at != '\0' && g_name_count < MAX_NAMES;) {
      const char* end = strchr(at, ':');
      const size_t n = end != NULL ? (size_t)(end - at) : strlen(at);
      if (n > 0 && n < sizeof g_names[0]) {
        memcpy(g_names[g_name_count], at, n);
        g_names[g_name_count++][n] = '\0';
      }
      at += n;
      if (*at == ':') ++at;
    }
  }
  const char* fault = getenv("TELVANE_FAULT");
  if (fault != NULL) {
    if (strncmp(fault, "kill:", 5) == 0) {
      g_mode = kKill;
      g_at = atol(fault + 5);
    } else if (strncmp(fault, "stop:", 5) == 0) {
      g_mode = kStop;
      g_at = atol(fault + 5);
    } else if (strncmp(fault, "full:", 5) == 0) {
      g_mode = kFull;
      g_at = atol(fault + 5);
    } else if (strncmp(fault, "eio:", 4) == 0) {
      g_mode = kEio;
      g_at = atol(fault + 4);
    } else if (strcmp(fault, "readonly") == 0) {
      g_mode = kReadOnly;
    }
  }
  g_no_tmpfile = getenv("TELVANE_FAULT_NO_TMPFILE") != NULL;
  const char* count = getenv("TELVANE_FAULT_COUNT");
  if (count != NULL) snprintf(g_count_file, sizeof g_count_file, "%s", count);
  /* Only the program under test: programs it starts (the sanitizers'
   * symbolizer, for one) neither get faults nor overwrite the count. */
  unsetenv("LD_PRELOAD");
  unsetenv("TELVANE_FAULT");
  unsetenv("TELVANE_FAULT_COUNT");
  unsetenv("TELVANE_FAULT_NO_TMPFILE");
  unsetenv("TELVANE_FAULT_FILE");
  atexit(finish);
}

static int watched_path(const char* path) {
  if (path == NULL) return 0;
  setup();
  for (int i = 0; i < g_name_count; ++i) {
    if (strstr(path, g_names[i]) != NULL) return 1;
  }
  return 0;
}

/* A descriptor of a watched file, of an unnamed file, or of the folder that
 * holds a watched file (whose sync makes a change of its entries durable). */
static int watched_fd(int fd) {
  setup();
  if (fd >= 0 && fd < MAX_FDS && g_unnamed[fd]) return 1;
  char link[64], target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  target[n] = '\0';
  if (watched_path(target)) return 1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  for (int i = 0; i < g_name_count; ++i) {
    if (faccessat(fd, g_names[i], F_OK, 0) == 0) return 1;
  }
  return 0;
}

/* Counts one watched call; returns the errno it must fail with, or 0. */
static int fault(int is_change) {
  setup();
  ++g_calls;
  switch (g_mode) {
    case kKill:
      if (g_calls == g_at) kill(getpid(), SIGKILL);
      return 0;
    case kStop:
      if (g_calls == g_at) kill(getpid(), SIGSTOP);
      return 0;
    case kFull: return is_change && g_calls >= g_at ? ENOSPC : 0;
    case kEio: return g_calls == g_at ? EIO : 0;
    default: return 0;
  }
}

/* The next definition of a function; POSIX lets dlsym's result be used as a
 * function pointer, which ISO C alone does not. */
#define REAL(name, type) (__extension__(type) dlsym(RTLD_NEXT, name))

static int is_tmpfile(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

static int open_fault(const char* path, int flags) {
  if (is_tmpfile(flags)) {
    setup();
    if (g_no_tmpfile) return EOPNOTSUPP;
    if (g_mode == kReadOnly) return EROFS;
    return fault(0);
  }
  if (!watched_path(path)) return 0;
  const int writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
  if (!writes) return 0;
  setup();
  if (g_mode == kReadOnly) return EROFS;
  return fault(0);
}

#define OPEN_BODY(realname, dirfd_args, call_args)                \
  mode_t mode = 0;                                                \
  if ((flags & O_CREAT) || is_tmpfile(flags)) {                   \
    va_list ap;                                                   \
    va_start(ap, flags);                                          \
    mode = va_arg(ap, mode_t);                                    \
    va_end(ap);                                                   \
  }                                                               \
  int e = open_fault(path, flags);                                \
  if (e) {                                                        \
    errno = e;                                                    \
    return -1;                                                    \
  }                                                               \
  int fd = REAL(realname, int(*) dirfd_args) call_args;           \
  if (fd >= 0 && fd < MAX_FDS) g_unnamed[fd] = is_tmpfile(flags); \
  return fd;

int open(const char* path, int flags, ...) {
  OPEN_BODY("open", (const char*, int, mode_t), (path, flags, mode))
}
int open64(const char* path, int flags, ...) {
  OPEN_BODY("open64", (const char*, int, mode_t), (path, flags, mode))
}
int openat(int dirfd, const char* path, int flags, ...) {
  OPEN_BODY("openat", (int, const char*, int, mode_t), (dirfd, path, flags, mode))
}
int openat64(int dirfd, const char* path, int flags, ...) {
  OPEN_BODY("openat64", (int, const char*, int, mode_t), (dirfd, path, flags, mode))
}

#define FD_CHANGE(fd, is_change, fail_value) \
  if (watched_fd(fd)) {                      \
    int e = fault(is_change);                \
    if (e) {                                 \
      errno = e;                             \
      return fail_value;                     \
    }                                        \
  }

ssize_t write(int fd, const void* buf, size_t n) {
  FD_CHANGE(fd, 1, -1)
  return REAL("write", ssize_t(*)(int, const void*, size_t))(fd, buf, n);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
  FD_CHANGE(fd, 1, -1)
  return REAL("pwrite", ssize_t(*)(int, const void*, size_t, off_t))(fd, buf, n, off);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t off) {
  FD_CHANGE(fd, 1, -1)
  return REAL("pwrite64", ssize_t(*)(int, const void*, size_t, off64_t))(fd, buf, n, off);
}
int fsync(int fd) {
  FD_CHANGE(fd, 1, -1)
  return REAL("fsync", int (*)(int))(fd);
}
int fdatasync(int fd) {
  FD_CHANGE(fd, 1, -1)
  return REAL("fdatasync", int (*)(int))(fd);
}
int ftruncate(int fd, off_t len) {
  FD_CHANGE(fd, 1, -1)
  return REAL("ftruncate", int (*)(int, off_t))(fd, len);
}
int ftruncate64(int fd, off64_t len) {
  FD_CHANGE(fd, 1, -1)
  return REAL("ftruncate64", int (*)(int, off64_t))(fd, len);
}

static int path_change(const char* path) {
  if (!watched_path(path)) return 0;
  setup();
  if (g_mode == kReadOnly) return EROFS;
  return fault(0);
}

/* The C library makes temporary files without going through open(): their
 * creation is a watched open for writing of its own. */
int mkostemp(char* template, int flags) {
  int e = path_change(template);
  if (e) {
    errno = e;
    return -1;
  }
  return REAL("mkostemp", int (*)(char*, int))(template, flags);
}
int mkstemp(char* template) {
  int e = path_change(template);
  if (e) {
    errno = e;
    return -1;
  }
  return REAL("mkstemp", int (*)(char*))(template);
}

int close(int fd) {
  if (fd >= 0 && fd < MAX_FDS) g_unnamed[fd] = 0;
  return REAL("close", int (*)(int))(fd);
}

int unlink(const char* path) {
  int e = path_change(path);
  if (e) {
    errno = e;
    return -1;
  }
  return REAL("unlink", int (*)(const char*))(path);
}
int rename(const char* from, const char* to) {
  int e = path_change(from);
  if (!e) e = path_change(to);
  if (e) {
    errno = e;
    return -1;
  }
  return REAL("rename", int (*)(const char*, const char*))(from, to);
}
int unlinkat(int dirfd, const char* path, int flags) {
  int e = path_change(path);
  if (e) {
    errno = e;
    return -1;
  }
  return REAL("unlinkat", int (*)(int, const char*, int))(dirfd, path, flags);
}
int link(const char* from, const char* to) {
  int e = path_change(to);
  if (e) {
    errno = e;
    return -1;
  }
  return REAL("link", int (*)(const char*, const char*))(from, to);
}
int linkat(int fromdir, const char* from, int todir, const char* to, int flags) {
  int e = path_change(to);
  if (e) {
    errno = e;
    return -1;
  }
  return REAL("linkat", int (*)(int, const char*, int, const char*, int))(fromdir, from, todir, to,
                                                                          flags);
}
