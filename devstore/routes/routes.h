// The store's endpoints, one file per domain. Each add*Routes registers its
// paths (below the API base) on the router.
#pragma once

#include "api.h"
#include "json.h"

namespace devstore {

void addInfoRoutes(Router& router);
void addBuildsRoutes(Router& router);
void addMediaRoutes(Router& router);
void addLobbyRoutes(Router& router);
void addProgressRoutes(Router& router);
void addItemsRoutes(Router& router);
void addItemIconRoutes(Router& router);
void addItemGiftRoutes(Router& router);
void addMintKeyRoutes(Router& router);
void addSymbolsRoutes(Router& router);
void addBuildCreateRoutes(Router& router);
void addUploadRoutes(Router& router);

// All domains, in one place for main.
inline void addStoreRoutes(Router& router) {
  addInfoRoutes(router);
  addMediaRoutes(router);
  addLobbyRoutes(router);
  addProgressRoutes(router);
  addItemsRoutes(router);
  addItemIconRoutes(router);
  addItemGiftRoutes(router);
  addMintKeyRoutes(router);
  addSymbolsRoutes(router);
  addBuildsRoutes(router);
  addBuildCreateRoutes(router);
  addUploadRoutes(router);
}

// The media state as the services report it: the game's uid, then every
// member of the stored media (cover, thumbnail, gallery, gallery_max), as
// stored, so a seeded odd value reaches the client unchanged.
Json mediaView(const Json& state);

}  // namespace devstore
