#!/usr/bin/env bash
# Takes the user guide's pictures from the program as it is now: runs each walkthrough test that
# shows one of the guide's pages, alone, and copies its step's screenshot into docs/images/,
# reduced to 720 pixels wide (JPEG).
#   bash tools/docs_screenshots.sh                 # runs the tests of build/ci/bin/shell_walkthrough_tests
#   bash tools/docs_screenshots.sh --from DIR      # copies from screenshots already taken in DIR
# tools/docs_check.py holds the list below to the guide: every picture the guide shows is made
# here, once, by a test and a step that exist.
set -euo pipefail
cd "$(dirname "$0")/.."

from=""
[[ "${1:-}" == "--from" ]] && from="${2:?--from takes a folder}"
to="docs/images"
program="build/ci/bin/shell_walkthrough_tests"
if ! command -v convert >/dev/null || ! convert -version >/dev/null 2>&1; then
  echo "ImageMagick's convert is missing (apt-get install imagemagick)" >&2
  exit 2
fi

# test : walkthrough step : picture of the guide
pictures=(
  ShellWalkthrough.TheCashierSeesOnlyWhatItsRightsAllow:cashier_password:sign-in
  SaleWalkthrough.TheAdministratorScansThreeProductsAndPaysInCash:sale_shift_gate:shift
  ShellWalkthrough.TheCashierSeesOnlyWhatItsRightsAllow:cashier_dashboard:dashboard
  SaleWalkthrough.TheAdministratorScansThreeProductsAndPaysInCash:sale_with_customer:sale
  SaleWalkthrough.TheAdministratorScansThreeProductsAndPaysInCash:sale_payment_page:payment
  SaleWalkthrough.TheAdministratorScansThreeProductsAndPaysInCash:sale_receipt_preview:receipt-preview
  SaleWalkthrough.AGrocerySaleFromScanToPaidReceipt:grocery_scanned:grocery
  SaleWalkthrough.AGrocerySaleFromScanToPaidReceipt:grocery_favorites_editor:grocery-favourites
  CatalogWalkthrough.TheAdministratorUploadsTheWeighedProductsToTheLabelScale:label_scale_button:catalogue
  ProductEditorWalkthrough.AnUnknownCodeIsCreatedOnlineFromTheSaleScreen:editor_create_full:product-editor
  ProductEditorWalkthrough.AnUnknownCodeIsCreatedOnlineFromTheSaleScreen:editor_unknown_choice:unknown-barcode
  CustomersWalkthrough.TheAdministratorRegistersFindsFiltersOpensAndExportsACustomer:customers_list:customers
  DebtsWalkthrough.TheAdministratorPaysPartOfADebtEditsItAndRepaysInBulk:debts_details_history:debts
  AllSalesWalkthrough.TheAdministratorReadsFiltersOpensExportsAndPreviewsTheHistory:sales_history_two_weeks:sales-history
  AllSalesWalkthrough.TheAdministratorReadsFiltersOpensExportsAndPreviewsTheHistory:sales_history_report_preview:report
  OrderRepairWalkthrough.TwoRefusedSalesAreRepairedAndResentOnceThenAPaidSalesPaymentsAreSplit:order_repair_price_card:order-sync-error
  SaleWalkthrough.TheAdministratorReturnsPartOfASaleAndTakesOverAParkedOrder:returns_found:returns
  SaleWalkthrough.TheAdministratorReturnsPartOfASaleAndTakesOverAParkedOrder:returns_parked_list:parked-orders
  GoodsReceiptWalkthrough.TheStockKeeperReceivesScannedGoodsAndDownloadsTheDocument:goods_scanned:goods-receipt
  EquipmentWalkthrough.TheAdministratorSetsUpThePrintersAndPrintsAReceiptAndPriceTags:price_tag_dialog:price-tags
  EquipmentWalkthrough.TheAdministratorSetsUpThePrintersAndPrintsAReceiptAndPriceTags:equipment_page:equipment
  CatalogWalkthrough.TheAdministratorUploadsTheWeighedProductsToTheLabelScale:label_scale_sheet:label-scale
  ApplicationsWalkthrough.TheAdministratorConnectsTheSecondShopToThePaymentService:apps_connected_shops:applications
  SaleWalkthrough.TheAdministratorTakesTheSaleByTheCustomersWalletCode:qr_qr_scan_face:qr-payment
  DesktopUpdateWalkthrough.AForcedReleaseBlocksTheProgramUntilItIsDownloaded:update_forced:updater
  DiagnosticsWalkthrough.TheAdministratorOpensTheTrafficPageAndTheQueueWithARefusedProduct:diagnostics_debug_menu:diagnostics
)

# A test's screenshots are numbered from 01 in its own run: the newest of a step's name is the
# run's just made.
# (Only the number before the step's name: another test's step may end with the same words.)
newest() { ls -t "$1"/*_"$2".png 2>/dev/null | grep -E "/[0-9]+_$2\.png$" | head -1; }

if [[ -z "$from" ]]; then
  [[ -x "$program" ]] || { echo "No $program: build the ci preset first" >&2; exit 1; }
  from="build/ci/walkthrough"
  declare -A ran=()
  for p in "${pictures[@]}"; do
    test="${p%%:*}"
    [[ -n "${ran[$test]:-}" ]] && continue
    ran[$test]=1
    echo "running $test"
    # The screen CTest gives the walkthrough: a shop monitor's, so dialogs centre as there.
    QT_QPA_PLATFORM="offscreen:configfile=tests/walkthrough/screen.json" "$program" --gtest_filter="$test" >"build/ci/docs_screenshots.log" 2>&1 ||
      { echo "$test failed: build/ci/docs_screenshots.log" >&2; exit 1; }
  done
fi
if [[ ! -d "$from" ]]; then
  echo "No walkthrough screenshots in $from" >&2
  exit 1
fi

mkdir -p "$to"
missing=0
for p in "${pictures[@]}"; do
  rest="${p#*:}"
  step="${rest%%:*}"
  dst="$to/${rest#*:}.jpg"
  src=$(newest "$from" "$step")
  if [[ -z "$src" ]]; then
    echo "missing: $from/NN_$step.png (the old picture stays)" >&2
    missing=$((missing + 1))
    continue
  fi
  convert "$src" -resize 720x -strip -quality 55 "$dst"
done
echo "$(( ${#pictures[@]} - missing )) pictures in $to, $(du -cb "$to"/*.jpg | tail -1 | cut -f1) bytes in all"
[[ "$missing" -eq 0 ]]
