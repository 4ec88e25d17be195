#include "db/LogInUnaScrittura.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sqlite3.h>
#include <vector>

namespace bn::db {

namespace {

// A frame of the log starts with a header of this size: the page's number,
// then the database's size in pages, which only a commit's last frame
// carries (the log's own header is 32 bytes, a page at least 512).
constexpr int kTestataFrame = 24;
// A transaction bigger than this (an import) goes down in parts of it.
constexpr size_t kMassimoRaccolto = size_t{1} << 20;
// The system layer writes at most 128 KiB less a byte at a time (and
// reports a disk full past it): what is gathered goes down in pieces.
constexpr size_t kPezzo = 31 * 4096;

sqlite3_vfs* g_sistema = nullptr;

// A log file: the system layer's file, and the writes not yet handed to it,
// which follow one another from `inizio` on.
struct FileLog {
    sqlite3_file base;
    sqlite3_file* vero;
    std::vector<char>* raccolti;
    sqlite3_int64 inizio;
    bool ultimaDelCommit; // the page after this header ends a commit
};

// The system layer's file lives in the room after ours.
constexpr int kSpazio = static_cast<int>((sizeof(FileLog) + 15) / 16 * 16);

FileLog* log(sqlite3_file* f) {
    return reinterpret_cast<FileLog*>(f);
}

const sqlite3_io_methods& di(const FileLog* f) {
    return *f->vero->pMethods;
}

int aPezzi(FileLog* f, const char* dati, size_t n, sqlite3_int64 da) {
    for (size_t fatti = 0; fatti < n; fatti += kPezzo) {
        const size_t pezzo = std::min(kPezzo, n - fatti);
        const int rc = di(f).xWrite(f->vero, dati + fatti, static_cast<int>(pezzo),
                                    da + static_cast<sqlite3_int64>(fatti));
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

int svuota(FileLog* f) {
    std::vector<char>& r = *f->raccolti;
    if (r.empty()) return SQLITE_OK;
    const int rc = aPezzi(f, r.data(), r.size(), f->inizio);
    // After a failure the engine gives the transaction up: its frames are
    // not written again from here.
    r.clear();
    return rc;
}

int chiudi(sqlite3_file* pf) {
    FileLog* f = log(pf);
    const int rc = svuota(f);
    const int chiuso = di(f).xClose(f->vero);
    delete f->raccolti;
    f->raccolti = nullptr;
    return rc != SQLITE_OK ? rc : chiuso;
}

int leggi(sqlite3_file* pf, void* dati, int n, sqlite3_int64 da) {
    FileLog* f = log(pf);
    const int rc = svuota(f);
    return rc != SQLITE_OK ? rc : di(f).xRead(f->vero, dati, n, da);
}

int scrivi(sqlite3_file* pf, const void* dati, int n, sqlite3_int64 da) {
    FileLog* f = log(pf);
    std::vector<char>& r = *f->raccolti;
    const auto quanti = static_cast<size_t>(n);
    if (!r.empty() &&
        (da != f->inizio + static_cast<sqlite3_int64>(r.size()) || r.size() + quanti > kMassimoRaccolto)) {
        f->ultimaDelCommit = false;
        const int rc = svuota(f);
        if (rc != SQLITE_OK) return rc;
    }
    const auto* p = static_cast<const char*>(dati);
    if (quanti > kMassimoRaccolto) return aPezzi(f, p, quanti, da);
    if (n == kTestataFrame) {
        f->ultimaDelCommit = p[4] != 0 || p[5] != 0 || p[6] != 0 || p[7] != 0;
        // A commit's header alone, after a read (the engine setting the
        // checksums of frames written again in place): no page follows it,
        // and the commit is seen as soon as it returns.
        if (f->ultimaDelCommit && r.empty()) return di(f).xWrite(f->vero, dati, n, da);
    }
    if (r.empty()) f->inizio = da;
    r.insert(r.end(), p, p + n);
    if (n == kTestataFrame || !f->ultimaDelCommit) return SQLITE_OK;
    // The commit is whole: it goes down now, so that a failure is the
    // commit's own and nothing another connection may read waits here.
    f->ultimaDelCommit = false;
    return svuota(f);
}

int tronca(sqlite3_file* pf, sqlite3_int64 misura) {
    FileLog* f = log(pf);
    const int rc = svuota(f);
    return rc != SQLITE_OK ? rc : di(f).xTruncate(f->vero, misura);
}

int sincronizza(sqlite3_file* pf, int flags) {
    FileLog* f = log(pf);
    const int rc = svuota(f);
    return rc != SQLITE_OK ? rc : di(f).xSync(f->vero, flags);
}

int misura(sqlite3_file* pf, sqlite3_int64* m) {
    FileLog* f = log(pf);
    const int rc = svuota(f);
    return rc != SQLITE_OK ? rc : di(f).xFileSize(f->vero, m);
}

int blocca(sqlite3_file* pf, int l) {
    return di(log(pf)).xLock(log(pf)->vero, l);
}
int sblocca(sqlite3_file* pf, int l) {
    return di(log(pf)).xUnlock(log(pf)->vero, l);
}
int riservato(sqlite3_file* pf, int* r) {
    return di(log(pf)).xCheckReservedLock(log(pf)->vero, r);
}

int controllo(sqlite3_file* pf, int op, void* arg) {
    FileLog* f = log(pf);
    const int rc = svuota(f);
    return rc != SQLITE_OK ? rc : di(f).xFileControl(f->vero, op, arg);
}

int settore(sqlite3_file* pf) {
    return di(log(pf)).xSectorSize(log(pf)->vero);
}
int caratteristiche(sqlite3_file* pf) {
    return di(log(pf)).xDeviceCharacteristics(log(pf)->vero);
}

int mappaShm(sqlite3_file* pf, int i, int n, int estendi, void volatile** p) {
    const FileLog* f = log(pf);
    if (di(f).iVersion < 2 || !di(f).xShmMap) return SQLITE_IOERR;
    return di(f).xShmMap(f->vero, i, n, estendi, p);
}
int bloccaShm(sqlite3_file* pf, int da, int n, int flags) {
    const FileLog* f = log(pf);
    if (di(f).iVersion < 2 || !di(f).xShmLock) return SQLITE_IOERR;
    return di(f).xShmLock(f->vero, da, n, flags);
}
void barrieraShm(sqlite3_file* pf) {
    const FileLog* f = log(pf);
    if (di(f).iVersion >= 2 && di(f).xShmBarrier) di(f).xShmBarrier(f->vero);
}
int lasciaShm(sqlite3_file* pf, int elimina) {
    const FileLog* f = log(pf);
    if (di(f).iVersion < 2 || !di(f).xShmUnmap) return SQLITE_OK;
    return di(f).xShmUnmap(f->vero, elimina);
}
int prendiMappa(sqlite3_file* pf, sqlite3_int64 da, int n, void** p) {
    FileLog* f = log(pf);
    *p = nullptr;
    if (di(f).iVersion < 3 || !di(f).xFetch) return SQLITE_OK;
    const int rc = svuota(f);
    return rc != SQLITE_OK ? rc : di(f).xFetch(f->vero, da, n, p);
}
int lasciaMappa(sqlite3_file* pf, sqlite3_int64 da, void* p) {
    const FileLog* f = log(pf);
    if (di(f).iVersion < 3 || !di(f).xUnfetch) return SQLITE_OK;
    return di(f).xUnfetch(f->vero, da, p);
}

const sqlite3_io_methods kMetodi = {
    3,         chiudi,      leggi,     scrivi,      tronca,      sincronizza,     misura,
    blocca,    sblocca,     riservato, controllo,   settore,     caratteristiche, mappaShm,
    bloccaShm, barrieraShm, lasciaShm, prendiMappa, lasciaMappa,
};

int apri(sqlite3_vfs*, const char* nome, sqlite3_file* pf, int flags, int* uscita) {
    if (!(flags & SQLITE_OPEN_WAL)) return g_sistema->xOpen(g_sistema, nome, pf, flags, uscita);
    FileLog* f = log(pf);
    f->base.pMethods = nullptr;
    auto* vero = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(pf) + kSpazio);
    vero->pMethods = nullptr;
    const int rc = g_sistema->xOpen(g_sistema, nome, vero, flags, uscita);
    if (rc != SQLITE_OK) {
        if (vero->pMethods) vero->pMethods->xClose(vero);
        return rc;
    }
    f->raccolti = new (std::nothrow) std::vector<char>();
    if (!f->raccolti) {
        vero->pMethods->xClose(vero);
        return SQLITE_NOMEM;
    }
    f->vero = vero;
    f->inizio = 0;
    f->ultimaDelCommit = false;
    f->base.pMethods = &kMetodi;
    return SQLITE_OK;
}

// Everything else is the system layer's.
sqlite3_vfs g_vfs = {};

void componi() {
    g_vfs = *g_sistema;
    g_vfs.pNext = nullptr;
    g_vfs.zName = "bn_log_in_una_scrittura";
    g_vfs.szOsFile = kSpazio + g_sistema->szOsFile;
    g_vfs.pAppData = nullptr;
    g_vfs.xOpen = apri;
    g_vfs.xDelete = [](sqlite3_vfs*, const char* n, int s) { return g_sistema->xDelete(g_sistema, n, s); };
    g_vfs.xAccess = [](sqlite3_vfs*, const char* n, int f, int* r) {
        return g_sistema->xAccess(g_sistema, n, f, r);
    };
    g_vfs.xFullPathname = [](sqlite3_vfs*, const char* n, int m, char* o) {
        return g_sistema->xFullPathname(g_sistema, n, m, o);
    };
    g_vfs.xDlOpen = [](sqlite3_vfs*, const char* n) { return g_sistema->xDlOpen(g_sistema, n); };
    g_vfs.xDlError = [](sqlite3_vfs*, int n, char* m) { g_sistema->xDlError(g_sistema, n, m); };
    g_vfs.xDlSym = [](sqlite3_vfs*, void* h, const char* s) { return g_sistema->xDlSym(g_sistema, h, s); };
    g_vfs.xDlClose = [](sqlite3_vfs*, void* h) { g_sistema->xDlClose(g_sistema, h); };
    g_vfs.xRandomness = [](sqlite3_vfs*, int n, char* o) { return g_sistema->xRandomness(g_sistema, n, o); };
    g_vfs.xSleep = [](sqlite3_vfs*, int us) { return g_sistema->xSleep(g_sistema, us); };
    g_vfs.xCurrentTime = [](sqlite3_vfs*, double* t) { return g_sistema->xCurrentTime(g_sistema, t); };
    g_vfs.xGetLastError = [](sqlite3_vfs*, int n, char* m) {
        return g_sistema->xGetLastError(g_sistema, n, m);
    };
    if (g_sistema->iVersion >= 2 && g_sistema->xCurrentTimeInt64)
        g_vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* t) {
            return g_sistema->xCurrentTimeInt64(g_sistema, t);
        };
    if (g_sistema->iVersion >= 3) {
        g_vfs.xSetSystemCall = [](sqlite3_vfs*, const char* n, sqlite3_syscall_ptr p) {
            return g_sistema->xSetSystemCall(g_sistema, n, p);
        };
        g_vfs.xGetSystemCall = [](sqlite3_vfs*, const char* n) {
            return g_sistema->xGetSystemCall(g_sistema, n);
        };
        g_vfs.xNextSystemCall = [](sqlite3_vfs*, const char* n) {
            return g_sistema->xNextSystemCall(g_sistema, n);
        };
    }
}

} // namespace

void installaLogInUnaScrittura() {
    static const bool fatto = [] {
        g_sistema = sqlite3_vfs_find(nullptr);
        if (!g_sistema) return false;
        componi();
        return sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
    }();
    (void)fatto;
}

} // namespace bn::db
