// The services' tables of operations, read as a whole: a service finds an operation by its name
// (the database by its name and version), so no two rows of a table share one; and the database,
// which keeps a row for each version that answers an operation, keeps the same grants and writes
// in each, so that a device may do the same in either version. Every row of every table.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ads/ad_service.h"
#include "analytics/analytics_service.h"
#include "database/database_operation_table.h"
#include "files/file_service.h"
#include "push/push_relay_service.h"
#include "queues/queue_service.h"
#include "short_links/short_link_service.h"
#include "social/social_dialogs.h"
#include "social/social_graph.h"
#include "token_vending/token_vending_service.h"

namespace {

TEST(OperationRows, NoTwoRowsOfATableShareAName) {
    const std::vector<std::pair<std::string, std::vector<cloud::Operation<>>>> tables = {
        {"the ad service", cloud::AdService::operations()},
        {"the analytics sink", cloud::AnalyticsService::operations()},
        {"the file server", cloud::FileService::operations()},
        {"the push relay", cloud::PushRelayService::operations()},
        {"the queues", cloud::QueueService::operations()},
        {"the short links", cloud::ShortLinkService::operations()},
        {"the social service's pages", cloud::SocialDialogs::operations()},
        {"the social service's Graph", cloud::SocialGraph::operations()},
        {"the token-vending server", cloud::TokenVendingService::operations()},
    };
    for (const auto& [service, rows] : tables) {
        EXPECT_FALSE(rows.empty()) << service;
        std::set<std::string> names;
        for (const auto& row : rows) EXPECT_TRUE(names.insert(std::string(row.name)).second) << service << ": " << row.name;
    }
    std::set<std::pair<std::string, std::string>> databaseRows;
    for (const auto* row : cloud::db::operations())
        EXPECT_TRUE(databaseRows.insert({std::string(row->name), std::string(row->version)}).second)
            << "the database: " << row->name << " " << row->version;
}

TEST(OperationRows, TheDatabaseGrantsAndWritesTheSameInEveryVersion) {
    std::map<std::string, const cloud::Operation<cloud::db::DatabaseHandler>*> first;
    for (const auto* row : cloud::db::operations()) {
        SCOPED_TRACE(std::string(row->name) + " " + std::string(row->version));
        const auto [seen, added] = first.emplace(std::string(row->name), row);
        if (added) continue;
        EXPECT_EQ(row->writes, seen->second->writes);
        EXPECT_EQ(row->deviceMay, seen->second->deviceMay);
        // A row of a version answers there; only a row of no version answers nowhere.
        EXPECT_NE(row->handler, nullptr);
        EXPECT_NE(seen->second->handler, nullptr);
    }
    // Every version's rows lead to their own operation.
    for (const auto version : {cloud::db::ApiVersion::v2011, cloud::db::ApiVersion::v2012})
        for (const auto* row : cloud::db::operations())
            if (row->version == cloud::db::nameOf(version).date)
                EXPECT_EQ(cloud::db::operationIn(row->name, version), row) << row->name;
}

}  // namespace
