#pragma once

// The gift-card API has no operations yet; the session scope still holds its client.

namespace tovix::api::gift_cards {

class GiftCardsApiClient {
public:
    virtual ~GiftCardsApiClient() = default;
};

class GiftCardsApiClientImpl final : public GiftCardsApiClient {};

}  // namespace tovix::api::gift_cards
