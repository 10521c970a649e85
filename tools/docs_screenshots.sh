#!/usr/bin/env bash
# Copies the user guide's pictures from the walkthrough's screenshots into docs/images/, reduced
# to 720 pixels wide (JPEG), so the guide is refreshed by running the walkthrough and this script:
#   QT_QPA_PLATFORM=offscreen build/ci/bin/shell_walkthrough_tests
#   bash tools/docs_screenshots.sh [walkthrough folder, default build/ci/walkthrough]
set -euo pipefail
cd "$(dirname "$0")/.."

from="${1:-build/ci/walkthrough}"
to="docs/images"
if ! command -v convert >/dev/null; then
  echo "ImageMagick's convert is missing (apt-get install imagemagick)" >&2
  exit 2
fi
if [[ ! -d "$from" ]]; then
  echo "No walkthrough screenshots in $from: run shell_walkthrough_tests first" >&2
  exit 1
fi

# walkthrough screenshot -> picture of the guide
pictures=(
  02_cashier_password:sign-in
  10_admin_shift_form:shift
  07_cashier_dashboard:dashboard
  13_sale_with_customer:sale
  14_sale_payment_page:payment
  16_sale_receipt_preview:receipt-preview
  10_grocery_scanned:grocery
  17_grocery_favorites_editor:grocery-favourites
  08_label_scale_button:catalogue
  11_editor_create_full:product-editor
  09_editor_unknown_choice:unknown-barcode
  07_customers_list:customers
  12_debts_details_history:debts
  09_sales_history_two_weeks:sales-history
  17_sales_history_report_preview:report
  08_order_repair_price_card:order-sync-error
  11_returns_found:returns
  20_returns_parked_list:parked-orders
  10_goods_scanned:goods-receipt
  11_price_tag_dialog:price-tags
  07_equipment_page:equipment
  09_label_scale_sheet:label-scale
  09_apps_connected_shops:applications
  16_qr_qr_scan_face:qr-payment
  01_update_forced:updater
  07_diagnostics_debug_menu:diagnostics
)

mkdir -p "$to"
missing=0
for p in "${pictures[@]}"; do
  src="$from/${p%%:*}.png"
  dst="$to/${p#*:}.jpg"
  if [[ ! -f "$src" ]]; then
    echo "missing: $src (the old picture stays)" >&2
    missing=$((missing + 1))
    continue
  fi
  convert "$src" -resize 720x -strip -quality 55 "$dst"
done
echo "$(( ${#pictures[@]} - missing )) pictures in $to, $(du -cb "$to"/*.jpg | tail -1 | cut -f1) bytes in all"
