#!/usr/bin/env python3
"""Writes docs/benchmarks.md from the JSON results of tools/bench.sh: one row a case."""
import argparse
import json
import os
import re

# (benchmark, case, what it measures, aim, figure, yardstick)
# A figure or yardstick is "Case" (its wall time a run) or "Case:counter" (a counter it prints:
# *_ms in milliseconds, *_s in seconds, *_per_s a rate, *_mb megabytes, anything else a plain number). The ratio
# is figure over yardstick; for rates the yardstick's over the figure's, so above 1 is slower.
# A yardstick may add specs with "+" and scale one with "<factor>*".
ROWS = [
    ("catalogue_bench", "sale search keystroke, one word", "the sale screen's list of ten for a keystroke, through the store", "under 16 ms",
     "BM_SaleSearchOneWord:list_ms", "BM_SaleSearchOneWord:specified_sql_ms"),
    ("catalogue_bench", "sale search keystroke, three words", "the same with three words", "under 16 ms",
     "BM_SaleSearchThreeWords:list_ms", "BM_SaleSearchThreeWords:specified_sql_ms"),
    ("catalogue_bench", "sale search with its count, one word", "a page of 50 and its exact total, read once typing pauses", "off the keystroke's path",
     "BM_SaleSearchOneWord:store_ms", "BM_SaleSearchOneWord:specified_sql_ms"),
    ("catalogue_bench", "sale search with its count, three words", "the same with three words", "off the keystroke's path",
     "BM_SaleSearchThreeWords:store_ms", "BM_SaleSearchThreeWords:specified_sql_ms"),
    ("catalogue_bench", "catalogue page, filter and sort", "a page of 50 with a search, a category and a sort", "under 16 ms, under load too",
     "BM_CatalogPage:store_ms", "BM_CatalogPage:specified_sql_ms"),
    ("catalogue_bench", "catalogue statistics", "the stock tabs' figures", "under 50 ms",
     "BM_CatalogStatistics:store_ms", "BM_CatalogStatistics:specified_sql_ms"),
    ("catalogue_bench", "first read after a bulk write", "the first figures read after the import of the catalogue", "under 50 ms",
     "BM_CatalogStatistics:first_read_ms", None),
    ("catalogue_bench", "barcode lookup", "one barcode through the store, warm", "no aim stated",
     "BM_BarcodeLookup:dao_ms", "BM_BarcodeLookup:raw_ms"),
    ("catalogue_bench", "reads during an inbound delta (p95)", "scans and searches every 100 ms while 20 000 changed products are written", "one catch-up slice (a few ms)",
     "BM_ReadsDuringInboundDelta:read_p95_ms", None),
    ("catalogue_bench", "bulk import", "the catalogue written through the product store", "no aim stated",
     "BM_BulkImport:dao_ms", "BM_BulkImport:raw_ms"),
    ("sale_scan_bench", "scan to cart (median)", "a barcode event to the cart line's new quantity", "median under 16 ms",
     "BM_ScanToCart:median_ms", "BM_BareBarcodeLookup:median_ms"),
    ("sale_scan_bench", "marking code against the catalogue (median)", "whether a scan in the marking-code dialog is a product's barcode, half of them barcodes", "median under 16 ms",
     "BM_ProductBarcodeCheck:median_ms", "BM_BareBarcodeLookup:median_ms"),
    ("main_road_bench", "sale to queued (p95)", "three scans, payment in cash, the order written and queued", "p95 under 16 ms",
     "BM_MainRoadSale:p95_ms", None),
    ("main_road_bench", "sale to uploaded (median)", "the same until the demo server holds the order", "no aim stated",
     "BM_MainRoadSaleUploaded:median_ms", None),
    ("main_road_bench", "a scan to its line (p95)", "each of the sales' 300 scans, from the code to its cart line", "no aim stated",
     "BM_MainRoadSale:scan_p95_ms", None),
    ("main_road_bench", "payment to queued (p95)", "from the payment's start to its success, the order written and queued", "no aim stated",
     "BM_MainRoadSale:pay_p95_ms", None),
    # Measured by the slow-server walkthrough (SlowServerWalkthrough.EachPayment*), the real pages
    # against the demo server with every answer held back; the yardstick is answers on time.
    ("shell_walkthrough_tests", "next sale after a payment, answers 4 s late (worst)", "from a payment's success to the line of the scan made right after it", "under 1000 ms",
     "NextSaleAfterAPayment/4000:worst_ms", "NextSaleAfterAPayment/0:worst_ms"),
    ("shell_walkthrough_tests", "next sale after a payment, answers 15 s late (worst)", "the same with every answer 15 s late", "under 1000 ms",
     "NextSaleAfterAPayment/15000:worst_ms", "NextSaleAfterAPayment/0:worst_ms"),
    ("inbound_sync_bench", "first load of the catalogue", "products pages from the demo server decoded, mapped and stored", "under 1.3x the bare inserts",
     "BM_ProductsFirstLoad:first_load_s", "BM_ProductsFirstLoad:raw_insert_s"),
    ("queue_scan_bench", "scan to line, quiet queue (p50)", "five fast scans a sale (a code every 80 ms), each from its code to its cart line, the till offline: 200 000 products, 50 000 customers, 100 000 sales downloaded", "no aim stated",
     "BM_ScansQuietQueue:p50_ms", None),
    ("queue_scan_bench", "scan to line, quiet queue (p99)", "the same", "under 16 ms",
     "BM_ScansQuietQueue:p99_ms", None),
    ("queue_scan_bench", "scan to line, quiet queue (worst)", "the same", "under 50 ms",
     "BM_ScansQuietQueue:worst_ms", None),
    ("queue_scan_bench", "scan to line while the queue sends (p50)", "the same while the queue sends the 20 sales made offline and the product pages they bring in are written", "no aim stated",
     "BM_ScansWhileSending:p50_ms", "BM_ScansQuietQueue:p50_ms"),
    ("queue_scan_bench", "scan to line while the queue sends (p99)", "the same", "under 16 ms",
     "BM_ScansWhileSending:p99_ms", "BM_ScansQuietQueue:p99_ms"),
    ("queue_scan_bench", "scan to line while the queue sends (worst)", "the same", "under 50 ms",
     "BM_ScansWhileSending:worst_ms", "BM_ScansQuietQueue:worst_ms"),
    ("queue_scan_bench", "cashier's first download: peak memory", "the program's peak resident size during the demo cashier's first download at that size (the demo server in a process of its own)", "at most 1500 MB",
     "BM_CashierMemory:download_peak_mb", None),
    ("queue_scan_bench", "memory a minute after sign-out", "its resident size a minute after the cashier signs out (the sign-out's wipe done)", "at most 300 MB",
     "BM_CashierMemory:after_sign_out_mb", None),
    ("first_load_bench", "first download of a shop", "products, customers and orders from the demo server's cache files, as the first-load dialog runs it (200 000, 50 000 and 100 000; --quick 20 000, 5 000 and 10 000)", "under 2 min",
     "BM_FirstLoadAtShopSize:first_download_s", None),
    ("first_load_bench", "first load: products", "that download's products step", "under 1.3x the bare inserts",
     "BM_FirstLoadAtShopSize:products_s", "BM_FirstLoadAtShopSize:products_bare_s"),
    ("first_load_bench", "first load: customers", "its customers step", "under 1.3x the bare inserts",
     "BM_FirstLoadAtShopSize:customers_s", "BM_FirstLoadAtShopSize:customers_bare_s"),
    ("first_load_bench", "first load: orders", "its orders step", "under 1.3x the bare inserts",
     "BM_FirstLoadAtShopSize:orders_s", "BM_FirstLoadAtShopSize:orders_bare_s"),
    ("first_load_bench", "first download: peak memory", "the program's peak resident size during that download (the demo server in a process of its own)", "at most 1500 MB",
     "BM_FirstLoadAtShopSize:peak_resident_mb", None),
    ("first_load_bench", "memory after the download", "its resident size once it has settled after the download", "at most 600 MB",
     "BM_FirstLoadAtShopSize:resident_settled_mb", None),
    ("first_load_bench", "demo server up", "the demo server seeded at that size, and the sign-in", "under 1 min",
     "BM_FirstLoadAtShopSize:server_up_s", None),
    ("product_editor_bench", "link sheet search per key (median)", "the unknown-barcode link sheet's search, key by key", "median under 16 ms",
     "BM_LinkSearchPerKeystroke:link_median_ms", "BM_LinkSearchPerKeystroke:sale_search_median_ms"),
    ("product_editor_bench", "link sheet search per key (worst)", "the same, worst key", "worst under 50 ms",
     "BM_LinkSearchPerKeystroke:link_worst_ms", "BM_LinkSearchPerKeystroke:sale_search_worst_ms"),
    ("product_editor_bench", "offline product save", "validation, duplicate check, write and queue in one transaction", "no aim stated",
     "BM_OfflineSave:save_median_ms", "BM_OfflineSaveRaw:raw_save_median_ms"),
    ("product_editor_bench", "offline PLU", "the next free scale PLU", "no aim stated",
     "BM_OfflinePlu:plu_median_ms", "BM_OfflinePlu:raw_plu_median_ms"),
    ("product_editor_bench", "create sheet, first frame (full)", "the create sheet filled with 3 000 brands, 1 000 suppliers, 5 000 categories", "no aim stated",
     "BM_CreateSheetFirstFilledFrame:full_layout_median_ms", None),
    ("product_editor_bench", "category filter per key", "the create sheet's category filter", "no aim stated",
     "BM_CategoryFilterPerKeystroke:filter_median_ms", None),
    ("all_sales_bench", "sales history keystroke", "a page of the list and its statistics over 100 000 orders", "under 16 ms",
     "BM_SearchKeystroke:median_ms", "BM_RawSelectOfTheSameRows:median_ms"),
    ("all_sales_bench", "day report", "the period report of one day (500 orders) to PDF", "under 200 ms",
     "BM_DayReportPdf:median_ms", None),
    ("all_sales_bench", "period list: a day", "the list of a day (500 orders) from the period's change as the page sends it", "under 16 ms",
     "BM_PeriodDay:list_median_ms", "BM_RawPeriodDay:list_median_ms"),
    ("all_sales_bench", "period figures: a day", "the side panel's figures of that period from the same change", "under 50 ms",
     "BM_PeriodDay:stats_median_ms", "BM_RawPeriodDay:stats_median_ms"),
    ("all_sales_bench", "period list: a week", "the list of a week (3 500 orders) from the period's change as the page sends it", "under 16 ms",
     "BM_PeriodWeek:list_median_ms", "BM_RawPeriodWeek:list_median_ms"),
    ("all_sales_bench", "period figures: a week", "the side panel's figures of that period from the same change", "under 50 ms",
     "BM_PeriodWeek:stats_median_ms", "BM_RawPeriodWeek:stats_median_ms"),
    ("all_sales_bench", "period list: a month", "the list of a month (15 500 orders) from the period's change as the page sends it", "under 16 ms",
     "BM_PeriodMonth:list_median_ms", "BM_RawPeriodMonth:list_median_ms"),
    ("all_sales_bench", "period figures: a month", "the side panel's figures of that period from the same change", "under 50 ms",
     "BM_PeriodMonth:stats_median_ms", "BM_RawPeriodMonth:stats_median_ms"),
    ("all_sales_bench", "period list: the year", "the list of the year (100 000 orders) from the period's change as the page sends it", "under 16 ms",
     "BM_PeriodYear:list_median_ms", "BM_RawPeriodYear:list_median_ms"),
    ("all_sales_bench", "period figures: the year", "the side panel's figures of that period from the same change", "under 50 ms",
     "BM_PeriodYear:stats_median_ms", "BM_RawPeriodYear:stats_median_ms"),
    ("all_sales_bench", "period list: the year after a sale", "the year's list right after a sale was written", "under 16 ms",
     "BM_PeriodYearAfterASale:list_median_ms", "BM_RawPeriodYear:list_median_ms"),
    ("all_sales_bench", "period figures: the year after a sale", "its figures", "under 50 ms",
     "BM_PeriodYearAfterASale:stats_median_ms", "BM_RawPeriodYear:stats_median_ms"),
    ("all_sales_bench", "search by order number in the year", "the list of one order number typed over the year's 100 000 orders", "under 16 ms",
     "BM_SearchOrderNumberInTheYear:list_median_ms", "BM_RawSelectThroughTheSearchIndex:median_ms"),
    ("all_sales_bench", "order number typed in the year: list", "the list of an order number typed a key every 150 ms over the year's 100 000 orders, from the last key", "under 16 ms",
     "BM_SearchTypedInTheYear:list_median_ms", "BM_RawSelectThroughTheSearchIndex:median_ms"),
    ("all_sales_bench", "order number typed in the year: figures", "its figures from the last key (the older keys' reads stopped)", "under 50 ms",
     "BM_SearchTypedInTheYear:stats_median_ms", None),
    ("all_sales_bench", "a sale's write beside the longest history read", "a sale written to the order tables while the figures of every order of the year are read; yardstick the same write alone", "within 2x the write alone",
     "BM_SaleWriteBesideAHistoryRead:beside_median_ms", "BM_SaleWriteBesideAHistoryRead:alone_median_ms"),
    ("all_sales_bench", "filtered figures: a payment type in the year", "the figures of the year under one of four payment types (25 000 orders, any day; another type at each run), from the filter's change, from the figures kept per payment type", "under 50 ms",
     "BM_FilteredYearPaymentType:stats_median_ms", None),
    ("all_sales_bench", "filtered figures: a payment type after a sale", "the same right after a sale of a day of 500 orders, written before each change", "under 50 ms",
     "BM_FilteredYearPaymentTypeAfterASale:stats_median_ms", None),
    ("all_sales_bench", "filtered count: a payment type after a sale", "the title's count of that selection, from the kept rows with the sale's own beside them", "with its figures (under 50 ms)",
     "BM_FilteredYearPaymentTypeAfterASale:count_median_ms", None),
    ("all_sales_bench", "filtered figures: a seller in the year", "the same under one of eight sellers (12 500 orders, any day; another seller at each run), from the figures kept per seller", "under 50 ms",
     "BM_FilteredYearSeller:stats_median_ms", None),
    ("all_sales_bench", "filtered figures: a total in the year", "the same under a total from 500 or a little less (every order of the year); yardstick the bare SQL of the same rows (`BM_RawFilteredYearTotal`)", "within the bare SQL of the same rows (ratio 1 or less)",
     "BM_FilteredYearTotal:stats_median_ms", "BM_RawFilteredYearTotal:median_ms"),
    ("all_sales_bench", "filtered count: a total in the year", "the title's count of that selection, read behind its page", "with its figures",
     "BM_FilteredYearTotal:count_median_ms", None),
    ("all_sales_bench", "filtered figures: a search in the year", "the same for the searches \"tx-1\" to \"tx-5\" (11 100 orders each); yardstick the bare SQL of the same rows through the search index (`BM_RawFilteredYearSearch`)", "within the bare SQL of the same rows (ratio 1 or less)",
     "BM_FilteredYearSearch:stats_median_ms", "BM_RawFilteredYearSearch:median_ms"),
    ("all_sales_bench", "filtered list: a payment type in the year", "the rows of the payment type's selection from the same change (after its figures); yardstick the year's own list", "under 16 ms",
     "BM_FilteredYearPaymentType:list_median_ms", "BM_PeriodYear:list_median_ms"),
    ("all_sales_bench", "filtered list: a seller in the year", "the rows of the seller's selection from the same change (after its figures); yardstick the year's own list", "under 16 ms",
     "BM_FilteredYearSeller:list_median_ms", "BM_PeriodYear:list_median_ms"),
    ("all_sales_bench", "filtered list: a total in the year", "the rows of the total's selection from the same change, before its count; yardstick the year's own list", "under 16 ms",
     "BM_FilteredYearTotal:list_median_ms", "BM_PeriodYear:list_median_ms"),
    ("all_sales_bench", "filtered list: a search in the year", "the rows of the search's selection from the same change, before its count; yardstick the year's own list", "under 16 ms",
     "BM_FilteredYearSearch:list_median_ms", "BM_PeriodYear:list_median_ms"),
    ("all_sales_bench", "every day summed again", "each day of the fixture (200 days of 500 orders) noted and summed again on the database thread, as after a first load or a sign-out's wipe; a day", "no aim stated",
     "BM_EveryDaySummedAgain:median_ms", None),
    ("all_sales_bench", "export of a month", "15 500 orders, 77 500 lines (a large shop's week) as Ctrl+E writes them, to the saved file", "within 2x the writer alone",
     "BM_ExportOfAMonth:median_ms", "BM_ExportWriterAlone:median_ms"),
    ("local_wipe_bench", "sign-out wipe", "200 000 products, 50 000 customers, 100 000 orders (--quick a tenth) surveyed and cleared as the sign-out does", "under 5 s",
     "BM_SignOutWipe:median_ms", "BM_DeleteTheFiles:median_ms"),
    ("order_view_bench", "open an order", "an order of 20 lines with customer, sellers and sync errors", "under 16 ms",
     "BM_OpenOrderEnriched:median_ms", "BM_BareOrderRead:median_ms"),
    ("order_view_bench", "edit save", "an order edit written with its queued operation", "under 16 ms",
     "BM_EditSave:median_ms", "BM_BareOrderWrite:median_ms"),
    ("returns_bench", "return search keystroke", "search, count and page of 10 over 100 000 orders", "under 16 ms",
     "BM_ReturnSearchKeystroke:median_ms", "BM_ReturnSearchRawIndexedStatement:median_ms"),
    ("returns_bench", "return search by barcode", "the same for a product barcode", "under 16 ms",
     "BM_ReturnSearchByBarcode:median_ms", None),
    ("returns_bench", "parked page with refresh", "a page of 10 of 2 000 parked orders and their status refresh", "under 16 ms",
     "BM_ParkedPageWithRefresh:median_ms", "BM_ParkedRawIndexedStatement:median_ms"),
    ("returns_bench", "parked page after a sale", "the parked page read again after a sale", "under 16 ms",
     "BM_ParkedPageReadAfterASale:median_ms", None),
    ("customers_bench", "customers search, one word", "a page with its count over 50 000 customers (--quick: 5 000)", "under 16 ms",
     "BM_SearchOneWord:repository_median_ms", "BM_SearchOneWord:raw_median_ms"),
    ("customers_bench", "customers search, three words", "the same with three words", "under 16 ms",
     "BM_SearchThreeWords:repository_median_ms", "BM_SearchThreeWords:raw_median_ms"),
    ("customers_bench", "customers counters", "the four counters with the first page", "no aim stated",
     "BM_Statistics:repository_median_ms", "BM_Statistics:raw_median_ms"),
    ("customers_bench", "customers export", "the spreadsheet of every customer", "no aim stated",
     "BM_ExportAll:export_s", "BM_ExportAll:writer_s"),
    ("debts_bench", "debts search page", "a page of ten over 20 000 debts", "under 16 ms",
     "BM_DebtsSearchPage:repository_median_ms", "BM_DebtsSearchPage:raw_median_ms"),
    ("debts_bench", "debts statistics", "the statistics over every matching debt", "under 50 ms",
     "BM_DebtsSearchStatistics:repository_median_ms", "BM_DebtsSearchStatistics:raw_median_ms"),
    ("product_import_bench", "goods receipt scan", "a scan to its line, the page and the figures read again", "under 16 ms",
     "BM_ScanToLineUpdate:median_ms", "BM_RawScanSql:median_ms"),
    ("product_import_bench", "draft catalogue page", "a catalogue page of the draft (200 000 products)", "under 16 ms",
     "BM_DraftPageCatalogue:median_ms", "BM_RawDraftPageSql:median_ms"),
    ("product_import_bench", "draft lines page", "a page of the draft's 5 000 lines", "under 16 ms",
     "BM_DraftPageLines:median_ms", None),
    ("product_import_bench", "document list page", "a page of the 500 documents", "under 16 ms",
     "BM_ListPage:median_ms", "BM_RawListPageSql:median_ms"),
    ("product_import_bench", "re-reads during a sync", "re-reads of an open draft while 10 000 products arrive", "one re-read after the burst",
     "BM_InboundSyncWhileDraftOpen:rereads", None),
    ("product_import_bench", "acceptance of 1 000 lines", "stock, prices and queue in one transaction", "no aim stated",
     "BM_AcceptThousandLines:accept_ms", "BM_BareInsertThousandRows:insert_ms"),
    ("product_import_bench", "export of 5 000 lines", "the draft's spreadsheet", "no aim stated",
     "BM_ExportFiveThousandLines:export_ms", "BM_BareXlsxLoop:export_ms"),
    ("catalog_page_bench", "catalogue page through the repository", "a page of 50 with search, category and sort", "under 16 ms",
     "BM_CatalogRepositoryPage:repository_ms", "BM_CatalogRepositoryPage:bare_ms"),
    ("catalog_page_bench", "catalogue opening page", "a page of 50 with no search and no filter, newest first, through the repository", "under 16 ms",
     "BM_CatalogOpeningPage:repository_ms", "BM_CatalogOpeningPage:bare_ms"),
    ("catalog_page_bench", "catalogue page after a write", "the same page after one product write", "under 16 ms",
     "BM_CatalogReloadAfterOneWrite:repository_ms", "BM_CatalogReloadAfterOneWrite:bare_ms"),
    ("catalog_page_bench", "catalogue figures", "the tab figures through the repository, as the page opens", "under 50 ms",
     "BM_CatalogRepositoryStatistics:repository_ms", "BM_CatalogRepositoryStatistics:bare_ms"),
    ("catalog_page_bench", "catalogue figures of a filter", "the tab figures of the page's search and categories", "under 50 ms",
     "BM_CatalogFilteredStatistics:repository_ms", "BM_CatalogFilteredStatistics:bare_ms"),
    ("catalog_page_bench", "catalogue figures after a write", "the same figures after one product write", "under 50 ms",
     "BM_CatalogStatisticsAfterOneWrite:repository_ms", "BM_CatalogStatisticsAfterOneWrite:bare_ms"),
    ("catalog_page_bench", "catalogue page of a common word", "a page of 50 of a word a quarter of the products carry, no category", "under 16 ms",
     "BM_CatalogCommonWordPage:repository_ms", "BM_CatalogCommonWordPage:bare_ms"),
    ("catalog_page_bench", "catalogue page of a common word after a write", "the same page after one product write", "under 16 ms",
     "BM_CatalogCommonWordAfterOneWrite:repository_ms", "BM_CatalogCommonWordAfterOneWrite:bare_ms"),
    ("catalog_page_bench", "catalogue figures of a common word", "the tab figures of that word", "under 50 ms",
     "BM_CatalogCommonWordStatistics:repository_ms", "BM_CatalogCommonWordStatistics:bare_ms"),
    ("catalog_page_bench", "catalogue figures of a common word after a write", "the same figures after one product write", "under 50 ms",
     "BM_CatalogCommonWordStatisticsAfterOneWrite:repository_ms", "BM_CatalogCommonWordStatisticsAfterOneWrite:bare_ms"),
    ("catalog_page_bench", "catalogue export", "the spreadsheet of every product", "no aim stated",
     "BM_CatalogExportAll:export_s", "BM_CatalogExportAll:workbook_alone_s"),
    ("legacy_store_bench", "legacy orders read", "100 000 orders (--quick: 10 000) read in pages of 2 000", "within 2x the bare read",
     "BM_LegacyStoreOrdersAgainstBareBlobs:store_read_ms", "BM_LegacyStoreOrdersAgainstBareBlobs:bare_read_ms"),
    ("legacy_store_bench", "legacy orders write", "the same orders written in batches of 2 000", "within 2x the bare write",
     "BM_LegacyStoreOrdersAgainstBareBlobs:store_write_ms", "BM_LegacyStoreOrdersAgainstBareBlobs:bare_write_ms"),
    ("legacy_product_bench", "legacy products read (per 1 000)", "200 000 products (--quick: 20 000) read in pages of 2 000", "within 2x the bare read",
     "BM_LegacyStoreProductsAgainstBareBlobs:store_read_ms_per_1000", "BM_LegacyStoreProductsAgainstBareBlobs:bare_read_ms_per_1000"),
    ("legacy_product_bench", "legacy products, unsent filter (per 1 000)", "the unsent products through their filter", "within 2x the bare read",
     "BM_LegacyStoreProductsAgainstBareBlobs:unsent_filter_ms_per_1000", "BM_LegacyStoreProductsAgainstBareBlobs:bare_read_ms_per_1000"),
    ("legacy_migration_bench", "legacy migration", "the start-up migration of a large legacy store", "at least half the bare speed (ratio 2 or less)",
     "BM_LegacyMigrationAgainstBareImport:migrate_ms", "BM_LegacyMigrationAgainstBareImport:bare_import_ms"),
    ("label_scale_bench", "label-scale upload of 5 000", "the upload to the fake label scale; yardstick 1.5x the bare exchanges plus the protocol's 10 ms a command", "ratio 1 or less",
     "BM_Upload/5000", "1.5*BM_BareUdpExchanges/5000+BM_BareUdpExchanges/5000:aim_ms"),
    ("scale_bench", "generic scale, stable weight", "a stable weight through the generic reader", "about 600 ms (the protocol's wait and one poll)",
     "BM_GenericReaderStableWeight", None),
    ("scale_bench", "vendor scale, stable weight", "the same through the vendor reader (POS2-M)", "about 600 ms",
     "BM_VendorReaderStableWeight/casM:0", None),
    ("scale_bench", "bare frame on a pseudo-terminal", "one frame written and read, no protocol", "no aim stated",
     "BM_BareFrameOnAPseudoTerminal", None),
    ("scale_bench", "scale auto-detection", "detection over three silent ports (in the background)", "never blocks the page",
     "BM_AutoDetectionOverThreeSilentPorts", None),
    ("price_tag_bench", "1 000 price tags to PDF", "a job of 1 000 labels", "within 2x the bare loop",
     "BM_PriceTagJobOf1000Labels", "BM_BarePdfLoopOf1000Labels"),
    ("price_tag_bench", "first preview page", "the print dialog's first preview", "under 100 ms",
     "BM_FirstPreviewPage", None),
    ("price_tag_bench", "canvas for a new product", "the preview redrawn for the next product", "under 16 ms",
     "BM_CanvasRedrawForANewProduct", None),
    ("grocery_screen_bench", "grocery cart, one change", "a cart of 200 lines after one change", "under 16 ms",
     "BM_CartOneChange", "BM_CartBuiltAfresh"),
    ("grocery_screen_bench", "grocery grid, one change", "a grid of 100 tiles after one change", "under 16 ms",
     "BM_GridOneChange", None),
    ("payment_page_bench", "payment page, first frame", "the payment page opened and drawn with its three types", "under 16 ms",
     "BM_PaymentPageFirstFrame", "BM_BareWindowFirstFrame"),
    ("payment_page_bench", "payment type chosen", "a type's tile pressed and the page drawn again with its card", "under 16 ms",
     "BM_PaymentTypeChosen", None),
    ("gs1_snapshot_bench", "classifier snapshot import", "1 000 000 records from a zstd file", "no aim stated",
     "BM_Gs1Import", "BM_Gs1BareLoop"),
    ("gs1_snapshot_bench", "classifier barcode lookup", "findByBarcode at a million records", "no aim stated",
     "BM_Gs1FindByBarcode", None),
    ("diagnostics_bench", "traffic filter and sort", "the traffic page's keystroke", "under 16 ms",
     "TrafficFilterAndSort", "TrafficBareLoop"),
    ("diagnostics_bench", "queue search", "the queue dialog's keystroke over 10 000 operations", "under 16 ms",
     "QueueSearch", "QueueBareLoop"),
    ("diagnostic_export_bench", "diagnostic export", "the scrubbed database zipped (100 000 sales); yardstick its snapshot plus a bare zip of it", "no aim stated",
     "BM_DiagnosticExportOfTheDatabase", "BM_SnapshotThroughTheDatabase+BM_BareZipOfTheSnapshot"),
    ("diagnostic_export_bench", "raw copy zipped", "a bare VACUUM INTO of the unscrubbed file and its zip", "no aim stated",
     "BM_BareVacuumIntoAndZip", None),
    ("order_store_bench", "sale of 20 lines, write", "one paid sale written to the 24 order tables", "no aim stated",
     "BM_SaleOf20LinesWriteAndRead:store_write_ms", "BM_SaleOf20LinesWriteAndRead:raw_write_ms"),
    ("order_store_bench", "sale of 20 lines, read", "the same sale read back", "no aim stated",
     "BM_SaleOf20LinesWriteAndRead:store_read_ms", "BM_SaleOf20LinesWriteAndRead:raw_read_ms"),
    ("order_store_bench", "import of 10 000 orders", "rows a second through the order store", "no aim stated",
     "BM_ImportOf10000Orders:store_rows_per_s", "BM_ImportOf10000Orders:raw_rows_per_s"),
    ("database_bench", "wide table layer", "100 000 rows of 29 columns written and read", "no aim stated",
     "BM_WideTableLayerVersusRaw:layer_ms", "BM_WideTableLayerVersusRaw:raw_ms"),
    ("api_records_bench", "products page records", "a page of 1 000 products decoded into records", "no aim stated",
     "BM_ProductsPageRecords", "BM_ProductsPageJsonTreeOnly"),
    ("api_records_bench", "orders page records", "a page of 200 orders decoded into records", "no aim stated",
     "BM_OrdersPageRecords", "BM_OrdersPageJsonTreeOnly"),
    ("value_bench", "value facility read", "a wide value class read from JSON", "no aim stated",
     "BM_FacilityRead", "BM_HandRead"),
    ("value_bench", "value facility write", "the same written", "no aim stated", "BM_FacilityWrite", None),
    ("format_number_bench", "format an amount", "one price as shown on screen", "no aim stated", "BM_FormatMoney", None),
    ("format_number_bench", "parse a grouped amount", "a typed amount read back", "no aim stated", "BM_ParseGroupedAmount", None),
    ("network_log_bench", "record an HTTP call", "what the traffic capture adds to one call", "no aim stated", "BM_RecordHttpCall", None),
    ("network_log_bench", "capture a large body", "a large body captured", "no aim stated", "BM_CaptureLargeBody", None),
]

UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}


def load(results):
    runs, status = {}, {}
    for name in os.listdir(results):
        bench, ext = os.path.splitext(name)
        path = os.path.join(results, name)
        if ext == ".status":
            status[bench] = int(open(path).read().strip() or 0)
        elif ext == ".json":
            try:
                runs[bench] = json.load(open(path)).get("benchmarks", [])
            except (ValueError, OSError):
                # A benchmark stopped half-way leaves its JSON unfinished: read its console lines.
                runs[bench] = from_log(os.path.join(results, bench + ".log"))
    return runs, status


SUFFIX = {"k": 1e3, "M": 1e6, "G": 1e9, "m": 1e-3, "u": 1e-6, "n": 1e-9}


def number(text):
    if text and text[-1] in SUFFIX:
        return float(text[:-1]) * SUFFIX[text[-1]]
    return float(text)


def from_log(path):
    """The cases of a console report: name, wall time and unit, CPU time and unit, iterations, counters."""
    cases = []
    try:
        lines = open(path, errors="replace").read().splitlines()
    except OSError:
        return cases
    for line in lines:
        f = line.split()
        if len(f) < 5 or f[2] not in UNIT_MS or f[4] not in UNIT_MS:
            continue
        try:
            case = {"name": f[0], "real_time": float(f[1]), "time_unit": f[2]}
            for kv in f[6:]:
                key, _, v = kv.partition("=")
                if v:
                    case[key] = number(v)
        except ValueError:
            continue
        cases.append(case)
    return cases


def find_case(cases, case):
    for c in cases:
        if c.get("run_type") == "aggregate":
            continue
        name = c["name"]
        if name == case or name.startswith(case + "/"):
            return c
    return None


def value(cases, spec):
    """(value, kind) with kind "ms", "rate" or "count"; None when the case did not run.
    Specs joined by "+" add up (a bare exchange plus the pauses the protocol asks for)."""
    if "+" in spec:
        parts = [scaled(cases, p) for p in spec.split("+")]
        if any(p is None for p in parts):
            return None
        return sum(p[0] for p in parts), parts[0][1]
    return one_value(cases, spec)


def scaled(cases, spec):
    factor, star, rest = spec.partition("*")
    if not star:
        return one_value(cases, spec)
    v = one_value(cases, rest)
    return None if v is None else (v[0] * float(factor), v[1])


def one_value(cases, spec):
    # A case name may hold a colon of its own (an argument's name), so a whole match comes first.
    case, counter = spec, ""
    if find_case(cases, spec) is None and ":" in spec:
        case, _, counter = spec.rpartition(":")
    c = find_case(cases, case)
    if c is None:
        return None
    if not counter:
        return c["real_time"] * UNIT_MS.get(c.get("time_unit", "ns"), 1e-6), "ms"
    if counter not in c:
        return None
    v = c[counter]
    if counter.endswith("_per_s"):
        return v, "rate"
    if counter.endswith("_mb"):
        return v, "mb"
    if counter.endswith("_ms") or counter.endswith("_ms_per_1000"):
        return v, "ms"
    if counter.endswith("_s"):
        return v * 1000.0, "ms"
    return v, "count"


def shown(v):
    if v is None:
        return "not run"
    x, kind = v
    if kind == "rate":
        return f"{x:,.0f} a second".replace(",", " ")
    if kind == "count":
        return f"{x:g}"
    if kind == "mb":
        return f"{x:,.0f} MB".replace(",", " ")
    if x >= 10000:
        return f"{x / 1000:.1f} s"
    if x >= 1000:
        return f"{x / 1000:.2f} s"
    if x >= 100:
        return f"{x:.0f} ms"
    if x >= 1:
        return f"{x:.1f} ms"
    if x >= 0.001:
        return f"{x * 1000:.1f} µs"
    return f"{x * 1e6:.0f} ns"


def aim_met(aim, fv, ratio):
    """"yes" or "no" where the aim is a bound the figure or the ratio can be held to; "—" otherwise."""
    if fv is None:
        return "—"
    x, kind = fv
    m = re.search(r"under ([0-9.]+) ms", aim)
    if m and kind == "ms":
        return "yes" if x < float(m.group(1)) else "no"
    m = re.search(r"under ([0-9.]+) (s|min)\b", aim)
    if m and kind == "ms":
        return "yes" if x < float(m.group(1)) * (1000.0 if m.group(2) == "s" else 60000.0) else "no"
    m = re.search(r"at most ([0-9.]+) MB", aim)
    if m and kind == "mb":
        return "yes" if x <= float(m.group(1)) else "no"
    m = re.search(r"about ([0-9.]+) ms", aim)
    if m and kind == "ms":
        return "yes" if abs(x - float(m.group(1))) <= 0.1 * float(m.group(1)) else "no"
    m = re.search(r"(?:under|within) ([0-9.]+)x|ratio ([0-9.]+) or less", aim)
    if m and ratio is not None:
        bound = float(m.group(1) or m.group(2))
        return "yes" if (ratio < bound if aim.startswith("under") else ratio <= bound) else "no"
    if aim.startswith("one re-read") and kind == "count":
        return "yes" if x == 1 else "no"
    return "—"


INTRO = [
    "# Benchmarks",
    "",
    "Written by `bash tools/bench.sh` on a fresh clone: a run of every benchmark writes it whole, and",
    "`--only a,b --docs` replaces the rows of those benchmarks and their line under \"Runs\"; do not",
    "edit it by hand (`--only` alone writes its table to `build/bench/benchmarks.md`).",
    "Each figure stands beside its bare yardstick: the same work done by the plainest code on the",
    "same data in the same run (raw SQLite, the library alone, a bare loop). The ratio is figure over",
    "yardstick, so it says what the project's layers cost and is steadier than the figure when the",
    "machine is shared. \"Aim met\" holds the figure (or, for an aim in times the yardstick, the",
    "ratio) to the aim where the aim is such a bound, \"—\" where it is not. How each benchmark is",
    "built and run is in [testing.md](testing.md#benchmarks).",
    "",
    "## Runs",
    "",
    "Every row of the table comes from the one run its benchmark's line below names, in the order of",
    "the table: the command as it was run, when, at which sizes, the build, and the machine with its",
    "load and what else ran on it then. A command of `--only` may name more benchmarks than its line",
    "does: their rows come from the run on their own line.",
    "",
]
HEADER = "| benchmark | case | what it measures | aim | figure | yardstick | ratio | aim met |"
RUN_LINE = re.compile(r"^- ((?:`[^`]+`(?:, )?)+): (.*)$")


def read_doc(path):
    """The run lines ([benchmarks], text) and the table's rows by (benchmark, case) of a written table."""
    runs, rows = [], {}
    if not path or not os.path.isfile(path):
        return runs, rows
    for line in open(path, encoding="utf-8").read().splitlines():
        m = RUN_LINE.match(line)
        if m:
            runs.append((re.findall(r"`([^`]+)`", m.group(1)), m.group(2)))
        elif line.startswith("| `"):
            cells = [c.strip() for c in line.strip("|").split("|")]
            rows[(cells[0].strip("`"), cells[1])] = line
    return runs, rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--results", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--date", required=True)
    ap.add_argument("--mode", required=True)
    ap.add_argument("--machine", required=True)
    ap.add_argument("--command", default="bash tools/bench.sh", help="the command of the run, as a fresh clone runs it")
    ap.add_argument("--build", default="the `ci` preset (`-Og`; the legacy store and its two benchmarks at `-O2`)")
    ap.add_argument("--merge", action="store_true", help="keep the rows and run lines of the benchmarks this run left out")
    ap.add_argument("--note", default="")
    a = ap.parse_args()
    runs, status = load(a.results)
    ran = [b for b in dict.fromkeys(r[0] for r in ROWS) if b in runs or b in status]
    kept_runs, kept_rows = read_doc(a.out) if a.merge else ([], {})

    lines = list(INTRO)
    this_run = f"`{a.command}`, {a.date}, {a.mode}; {a.build}; {a.machine}" + (f". {a.note}" if a.note else "")
    # Which run each benchmark's rows come from now, in the table's order: a run that gave no
    # row any more has no line, and a run with no benchmark (nothing ran) adds none.
    order = {b: i for i, b in enumerate(dict.fromkeys(r[0] for r in ROWS))}
    runs_now = [([b for b in benches if b not in ran], text) for benches, text in kept_runs]
    if ran:
        runs_now.append((ran, this_run))
    runs_now = [(sorted(benches, key=lambda b: order.get(b, len(order))), text) for benches, text in runs_now if benches]
    runs_now.sort(key=lambda run: order.get(run[0][0], len(order)))
    for benches, text in runs_now:
        lines.append("- " + ", ".join(f"`{b}`" for b in benches) + ": " + text)
    lines += ["", HEADER, "|---|---|---|---|---|---|---|---|"]
    for bench, case, what, aim, fig, yard in ROWS:
        cases = runs.get(bench)
        if bench not in ran and (bench, case) in kept_rows:
            lines.append(kept_rows[(bench, case)])
            continue
        met = "—"
        if cases is None:
            f = y = r = "not run"
        else:
            fv = value(cases, fig)
            yv = value(cases, yard) if yard else None
            if fv is None and status.get(bench, 0) != 0:
                code = status[bench]
                f = "timed out" if code == 124 else "stopped" if code in (137, 143) else f"failed (exit {code})"
            else:
                f = shown(fv)
            y = shown(yv) if yard and (fv or yv) else "—"
            r = "—"
            if fv and yv and yv[0] and fv[0]:
                ratio = yv[0] / fv[0] if fv[1] == "rate" else fv[0] / yv[0]
                r = f"{ratio:.2f}"
            met = aim_met(aim, fv, float(r) if r != "—" else None)
        lines.append(f"| `{bench}` | {case} | {what} | {aim} | {f} | {y} | {r} | {met} |")
    lines += [
        "",
        "Logs of the last run (each benchmark's own lines, which give more cases and counters than",
        "the table) are in `build/bench/` of the tree that ran it.",
        "",
    ]
    with open(a.out, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
