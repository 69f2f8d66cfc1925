#pragma once
// Shared set-up of the content validator: the shipped table folders, each
// loaded once with the real reader, and a collector of broken links whose
// failure message names every one.
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "config/tables/TableLoading.h"
#include "config/tables/Tables.h"

namespace content {

struct Folder {
    int userGroup;
    const char* name;
};

// The three folders the user groups choose: 0 "Tables", 1 "Tables01", 3 "Tables02".
extern const Folder kFolders[3];

std::string DataRoot();

// The folder's load result, built on first use and kept for the run.
const cfg::TablesLoadResult& LoadFolder(const Folder& folder);

template <class E>
    requires std::is_enum_v<E>
int32_t V(E e) {
    return static_cast<int32_t>(e);
}

// Collects one message per broken link.
class Links {
public:
    explicit Links(std::string folder) : m_folder(std::move(folder)) {}
    void Need(bool ok, const std::string& message) {
        if (!ok) m_bad.push_back(message);
    }
    bool Ok() const { return m_bad.empty(); }
    std::string Report() const;
    const std::vector<std::string>& Messages() const { return m_bad; }

private:
    std::string m_folder;
    std::vector<std::string> m_bad;
};

// Parameterised over the three folders; a folder that fails to load fails
// every check with the reader's error.
class ContentTest : public ::testing::TestWithParam<Folder> {
protected:
    void SetUp() override {
        const auto& r = LoadFolder(GetParam());
        ASSERT_TRUE(r.Ok()) << GetParam().name << ": " << r.error;
        m_tables = r.tables.get();
    }
    const cfg::Tables& T() const { return *m_tables; }
    Links MakeLinks() const { return Links(GetParam().name); }

private:
    const cfg::Tables* m_tables = nullptr;
};

std::string FolderName(const ::testing::TestParamInfo<Folder>& info);
inline void PrintTo(const Folder& f, std::ostream* os) { *os << f.name; }

}  // namespace content

#define EXPECT_LINKS_OK(links) EXPECT_TRUE((links).Ok()) << (links).Report()
