#pragma once

namespace tovix {

// Product type ids the server assigns; `product_type_id` is compared with them everywhere.
inline constexpr const char* kProductTypeProduct = "69e939aa-9b8f-46a9-b605-8b2675475b7b";
inline constexpr const char* kProductTypeService = "5a0e556a-15f8-47ac-ae07-46972f3c6ab4";
inline constexpr const char* kProductTypeKit = "864c77c7-5407-45dc-8289-3162b71dc653";

}  // namespace tovix
