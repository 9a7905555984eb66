#pragma once
// Card art from the card atlas ("Texture/Card") through the resource manager: the card sprite
// source the app installs as the board's cardSprites.

#include "presentation/res_manager.h"
#include "table/table_services.h"

class ResCardSprites final : public ICardSprites {
public:
    std::shared_ptr<engine::Sprite> LoadCardSprite(const std::string& name) override {
        return ResManager::LoadCardSprite(name);
    }
};
