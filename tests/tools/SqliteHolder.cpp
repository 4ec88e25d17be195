// Another program with the database open, as a till would have it: opens
// the file given, reads it, says "pronto" and keeps the connection until
// its input ends.
#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
        return 1;
    std::cout << "pronto" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    sqlite3_close(db);
    return 0;
}
