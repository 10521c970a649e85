# Draws the program's own pictograms as small SVG files.
import os, sys
out = sys.argv[1]
os.makedirs(out, exist_ok=True)

def svg(w, h, body, fill="none", stroke="#1F1F1F", sw=2):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}" '
            f'fill="{fill}" stroke="{stroke}" stroke-width="{sw}" stroke-linecap="round" stroke-linejoin="round">'
            f'{body}</svg>\n')

def line(w=24, h=24, body="", **kw):
    return svg(w, h, body, **kw)

def solid(w, h, body):
    return svg(w, h, body, fill="#1F1F1F", stroke="none", sw=0)

B = "#1F78FF"
icons = {
 "tovix_logo.svg": svg(32, 32, f'<rect x="1" y="1" width="30" height="30" rx="8" fill="{B}" stroke="none"/>'
                   '<path d="M9 10h14M16 10v13" stroke="#FFFFFF" stroke-width="3.5"/>'),
 "tovix_logo_full.svg": svg(120, 32, f'<rect x="1" y="1" width="30" height="30" rx="8" fill="{B}" stroke="none"/>'
                   '<path d="M9 10h14M16 10v13" stroke="#FFFFFF" stroke-width="3.5"/>'
                   f'<text x="40" y="24" font-family="sans-serif" font-size="20" font-weight="bold" fill="{B}" stroke="none">TOVIX</text>'),
 "setting.svg": line(body='<circle cx="12" cy="12" r="3"/><path d="M12 2v3M12 19v3M4.9 4.9l2.1 2.1M17 17l2.1 2.1M2 12h3M19 12h3M4.9 19.1L7 17M17 7l2.1-2.1"/><circle cx="12" cy="12" r="7"/>'),
 "scan.svg": line(body='<path d="M3 8V5a2 2 0 0 1 2-2h3M16 3h3a2 2 0 0 1 2 2v3M21 16v3a2 2 0 0 1-2 2h-3M8 21H5a2 2 0 0 1-2-2v-3M7 12h10"/>'),
 "cart.svg": line(body='<path d="M2 3h3l2.5 12h11l2-8H6.2"/><circle cx="9" cy="20" r="1.5"/><circle cx="17" cy="20" r="1.5"/>'),
 "arrow-right.svg": line(body='<path d="M4 12h16M14 6l6 6-6 6"/>'),
 "chevron_left.svg": line(body='<path d="M15 5l-7 7 7 7"/>'),
 "chevron_down.svg": line(body='<path d="M5 9l7 7 7-7"/>'),
 "ic_us.svg": svg(24, 16, ''.join(f'<rect x="0" y="{i*16/7:.3f}" width="24" height="{16/7:.3f}" fill="{"#B22234" if i%2==0 else "#FFFFFF"}" stroke="none"/>' for i in range(7))
                  + '<rect x="0" y="0" width="10" height="8.6" fill="#3C3B6E" stroke="none"/>'),
 "ic_ru.svg": svg(24, 16, '<rect width="24" height="5.34" fill="#FFFFFF" stroke="none"/><rect y="5.33" width="24" height="5.34" fill="#0039A6" stroke="none"/><rect y="10.66" width="24" height="5.34" fill="#D52B1E" stroke="none"/>'),
 "ic_uz.svg": svg(24, 16, '<rect width="24" height="5.2" fill="#0099B5" stroke="none"/><rect y="5.2" width="24" height="5.6" fill="#FFFFFF" stroke="none"/><rect y="10.8" width="24" height="5.2" fill="#1EB53A" stroke="none"/><rect y="5" width="24" height="0.6" fill="#CE1126" stroke="none"/><rect y="10.4" width="24" height="0.6" fill="#CE1126" stroke="none"/><circle cx="4.5" cy="2.6" r="1.8" fill="#FFFFFF" stroke="none"/><circle cx="5.2" cy="2.6" r="1.6" fill="#0099B5" stroke="none"/>'),
 "wrench.svg": line(body='<path d="M14.7 6.3a4 4 0 0 0 5 5L21 10a6 6 0 0 1-7.9 5.4L6 22.5a2.1 2.1 0 0 1-3-3l7.1-7.1A6 6 0 0 1 15.5 4.6z"/>'),
 "check_mark.svg": line(body='<path d="M4 12.5l5 5L20 6.5"/>'),
 "add_rounded_icon.svg": line(body='<rect x="3" y="3" width="18" height="18" rx="6"/><path d="M12 8v8M8 12h8"/>'),
 "barcode.svg": line(body='<path d="M4 5v14M7 5v14M10 5v14M14 5v14M16 5v14M20 5v14"/>', sw=1.6),
 "exclamation.svg": svg(36, 42, '<path d="M18 4v24" stroke-width="6"/><circle cx="18" cy="37" r="3.5" fill="#1F1F1F" stroke="none"/>'),
 "tovix_pay_uzum.svg": svg(81, 32, '<rect x="1" y="1" width="79" height="30" rx="8" fill="#7000FF" stroke="none"/><text x="40.5" y="22" text-anchor="middle" font-family="sans-serif" font-size="16" font-weight="bold" fill="#FFFFFF" stroke="none">uzum</text>'),
 "tovix_pay_payme.svg": svg(99, 32, '<rect x="1" y="1" width="97" height="30" rx="8" fill="#33CCCC" stroke="none"/><text x="49.5" y="22" text-anchor="middle" font-family="sans-serif" font-size="16" font-weight="bold" fill="#FFFFFF" stroke="none">payme</text>'),
 "tovix_pay_click.svg": svg(95, 24, '<rect x="1" y="1" width="93" height="22" rx="6" fill="#0080FF" stroke="none"/><text x="47.5" y="17" text-anchor="middle" font-family="sans-serif" font-size="14" font-weight="bold" fill="#FFFFFF" stroke="none">click</text>'),
 "people.svg": line(body='<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20a6.5 6.5 0 0 1 13 0"/><circle cx="17" cy="9" r="2.5"/><path d="M16 14a5 5 0 0 1 6 5"/>'),
 "box_open.svg": line(body='<path d="M3 8l9-4 9 4-9 4-9-4zM3 8v9l9 4 9-4V8M12 12v9"/>'),
 "ic_stats.svg": line(body='<path d="M4 20V11M10 20V5M16 20v-7M21 20H3"/>'),
 "card.svg": line(body='<rect x="2.5" y="5" width="19" height="14" rx="2.5"/><path d="M2.5 10h19M6 15h4"/>'),
 "ic_expanding.svg": line(body='<path d="M14 4h6v6M10 20H4v-6M20 4l-7 7M4 20l7-7"/>'),
 "ic_calendar.svg": line(body='<rect x="3" y="5" width="18" height="16" rx="2.5"/><path d="M3 10h18M8 3v4M16 3v4"/>'),
 "ic_calendar_date.svg": line(body='<rect x="3" y="5" width="18" height="16" rx="2.5"/><path d="M3 10h18M8 3v4M16 3v4"/><rect x="7" y="13" width="4" height="4" rx="1" fill="#1F1F1F" stroke="none"/>'),
 "client.svg": line(body='<circle cx="12" cy="8" r="4"/><path d="M4 21a8 8 0 0 1 16 0"/>'),
 "menu.svg": line(body='<path d="M4 6h16M4 12h16M4 18h16"/>'),
 "phone.svg": line(body='<path d="M5 3h3.5l2 5-2.5 1.5a11 11 0 0 0 6.5 6.5L16 13.5l5 2V19a2 2 0 0 1-2 2A17 17 0 0 1 3 5a2 2 0 0 1 2-2z"/>'),
 "zip.svg": line(body='<path d="M6 2h9l5 5v15H6z"/><path d="M15 2v5h5M11 4h2M11 7h2M11 10h2M11 13h2"/><rect x="10" y="15" width="4" height="4" rx="1"/>'),
 "arrow-down.svg": line(body='<path d="M12 4v16M6 14l6 6 6-6"/>'),
 "circle-down-arrow.svg": line(body='<circle cx="12" cy="12" r="9"/><path d="M12 7v9M8 12.5l4 4 4-4"/>'),
 "remove.svg": line(body='<circle cx="12" cy="12" r="9"/><path d="M8 12h8"/>'),
 "support.svg": line(body='<path d="M4 14v-2a8 8 0 0 1 16 0v2"/><rect x="3" y="13" width="4" height="6" rx="1.5"/><rect x="17" y="13" width="4" height="6" rx="1.5"/><path d="M19 19a3 3 0 0 1-3 3h-3"/>'),
 "star.svg": line(body='<path d="M12 3l2.8 5.7 6.2.9-4.5 4.4 1 6.2L12 17.3 6.5 20.2l1-6.2L3 9.6l6.2-.9z"/>'),
 "info.svg": line(body='<circle cx="12" cy="12" r="9"/><path d="M12 11v6M12 7.5v.5"/>'),
 "ic_filter.svg": line(body='<path d="M3 5h18l-7 8v6l-4 2v-8z"/>'),
 "whatsup.svg": line(body='<path d="M3.5 20.5l1.3-4.2A8.5 8.5 0 1 1 8 19.4z"/><path d="M9 8.5c0 3.5 3 6.5 6.5 6.5l1-1.5-2-1-1 .8a5 5 0 0 1-2.3-2.3l.8-1-1-2z"/>', sw=1.6),
 "layers.svg": line(body='<path d="M12 3l9 5-9 5-9-5z"/><path d="M3 13l9 5 9-5"/>'),
 "time.svg": line(28, 28, '<circle cx="14" cy="14" r="11"/><path d="M14 8v6l4 3"/>'),
 "exchange.svg": line(28, 28, '<path d="M5 10h17l-4-4M23 18H6l4 4"/>'),
 "note-filled.svg": solid(28, 28, '<path d="M7 3h10l6 6v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2z"/><path d="M9 13h10v2H9zM9 18h7v2H9z" fill="#FFFFFF"/>'),
 "sand-watch.svg": line(28, 28, '<path d="M7 3h14M7 25h14M9 3v4a5 5 0 0 0 10 0V3M9 25v-4a5 5 0 0 1 10 0v4"/>'),
 "ic_active_profile.svg": line(body='<circle cx="12" cy="8" r="4"/><path d="M4 21a8 8 0 0 1 16 0"/><circle cx="19" cy="5" r="2.5" fill="#1F1F1F" stroke="none"/>'),
 "tag.svg": line(body='<path d="M3 3h8l10 10-8 8L3 11z"/><circle cx="7.5" cy="7.5" r="1.5"/>'),
 "close_icon.svg": line(body='<path d="M6 6l12 12M18 6L6 18"/>'),
 "delete_icon.svg": line(body='<path d="M4 7h16M9 7V4h6v3M6 7l1 14h10l1-14M10 11v6M14 11v6"/>'),
 "plus.svg": line(body='<path d="M12 5v14M5 12h14"/>'),
 "percentage.svg": line(body='<path d="M19 5L5 19"/><circle cx="7" cy="7" r="2.5"/><circle cx="17" cy="17" r="2.5"/>'),
 "image.svg": line(body='<rect x="3" y="4" width="18" height="16" rx="2.5"/><circle cx="9" cy="10" r="2"/><path d="M21 16l-5-5-9 9"/>'),
 "warning_triangular.svg": line(body='<path d="M12 3l10 18H2z"/><path d="M12 10v5M12 18v.5"/>'),
 "open_lock.svg": line(body='<rect x="4" y="11" width="16" height="10" rx="2"/><path d="M8 11V7a4 4 0 0 1 7.8-1.2"/>'),
 "cashbox.svg": line(body='<rect x="3" y="11" width="18" height="10" rx="2"/><path d="M6 11V5h8v6M16 8h3v3M7 16h2M11 16h2M15 16h2"/>'),
 "question.svg": line(body='<circle cx="12" cy="12" r="9"/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.4-1 1-1 1.7v.5M12 17v.5"/>'),
 "search.svg": line(body='<circle cx="11" cy="11" r="7"/><path d="M20 20l-4-4"/>'),
 "money-bill.svg": line(body='<rect x="2" y="6" width="20" height="12" rx="2"/><circle cx="12" cy="12" r="2.5"/><path d="M6 9v.5M18 14.5v.5"/>'),
 "warning_circular.svg": svg(36, 41, '<circle cx="18" cy="20.5" r="16"/><path d="M18 12v10M18 28v.5"/>', sw=3),
 "profile.svg": line(body='<circle cx="12" cy="12" r="9.5"/><circle cx="12" cy="10" r="3"/><path d="M6.5 18.5a6 6 0 0 1 11 0"/>'),
 "ic_cash.svg": line(body='<rect x="2" y="6" width="20" height="12" rx="2"/><circle cx="12" cy="12" r="3"/>'),
 "gift_card.svg": line(body='<rect x="3" y="8" width="18" height="13" rx="2"/><path d="M3 12h18M12 8v13M12 8c-2-4-6-4-6-1.5S10 8 12 8c2 0 6 1 6-1.5S14 4 12 8"/>'),
 "circle-right-arrow.svg": line(body='<circle cx="12" cy="12" r="9"/><path d="M8 12h8M12.5 8l4 4-4 4"/>'),
 "wifi_error.svg": line(45, 45, '<path d="M5 17a25 25 0 0 1 35 0M10 23a17 17 0 0 1 25 0M15.5 29a9 9 0 0 1 14 0M22.5 36v.5M5 5l35 35"/>', sw=3),
 "facebook.svg": solid(24, 24, '<path d="M13.5 22v-8h2.7l.4-3.2h-3.1V8.8c0-.9.3-1.6 1.6-1.6h1.7V4.4c-.3 0-1.3-.1-2.5-.1-2.5 0-4.2 1.5-4.2 4.3v2.3H7.3V14h2.8v8z"/>'),
 "instagram.svg": line(body='<rect x="3" y="3" width="18" height="18" rx="5"/><circle cx="12" cy="12" r="4"/><circle cx="17.3" cy="6.7" r="0.6" fill="#1F1F1F"/>'),
 "internet.svg": line(body='<circle cx="12" cy="12" r="9"/><path d="M3 12h18M12 3a14 14 0 0 1 0 18M12 3a14 14 0 0 0 0 18"/>', sw=1.6),
 "telegram.svg": line(body='<path d="M21 4L3 11l6 2.5M21 4l-3 16-6.5-5M21 4L9 13.5v5.5l2.5-4"/>', sw=1.6),
 "telegram_circle.svg": svg(24, 24, '<circle cx="12" cy="12" r="11" fill="#229ED9" stroke="none"/><path d="M6 11.5l11-4.5-2 11-4-3-2 2v-3.5l5.5-5" stroke="#FFFFFF" stroke-width="1.6"/>'),
 "check-circle.svg": line(body='<circle cx="12" cy="12" r="9"/><path d="M8 12.5l3 3 5-6"/>'),
 "cube.svg": line(body='<path d="M12 2.5l8.5 4.5v10L12 21.5 3.5 17V7z"/><path d="M3.5 7L12 11.5 20.5 7M12 11.5v10"/>'),
 "cubes.svg": line(body='<path d="M7 3l4 2v4l-4 2-4-2V5zM17 3l4 2v4l-4 2-4-2V5zM12 12l4 2v4l-4 2-4-2v-4z"/>', sw=1.6),
 "pen.svg": line(body='<path d="M15 4l5 5L9 20H4v-5zM13 6l5 5"/>'),
 "humo.svg": svg(20, 20, '<rect x="0.5" y="3" width="19" height="14" rx="3" fill="#1F1F1F" stroke="none"/><text x="10" y="13" text-anchor="middle" font-family="sans-serif" font-size="5.5" font-weight="bold" fill="#FFFFFF" stroke="none">HUMO</text>'),
 "uzcard.svg": svg(20, 20, '<rect x="0.5" y="3" width="19" height="14" rx="3" fill="#1F1F1F" stroke="none"/><text x="10" y="12.5" text-anchor="middle" font-family="sans-serif" font-size="4.2" font-weight="bold" fill="#FFFFFF" stroke="none">UZCARD</text>'),
 "ic_trash.svg": line(body='<path d="M4 7h16M9 7V4h6v3M6 7l1 14h10l1-14"/>'),
 "qr_code.svg": line(body='<rect x="3" y="3" width="7" height="7" rx="1"/><rect x="14" y="3" width="7" height="7" rx="1"/><rect x="3" y="14" width="7" height="7" rx="1"/><path d="M14 14h3v3h-3zM20 14v.5M14 20.5h.5M17.5 17.5H21V21h-3.5z"/>', sw=1.6),
 "barcode-icon.svg": line(body='<path d="M3 7V4h3M18 4h3v3M21 17v3h-3M6 20H3v-3M7 8v8M10 8v8M13 8v8M17 8v8"/>', sw=1.6),
 "scales.svg": line(body='<path d="M12 3v18M6 21h12M4 7h16M6 7l-3 7a3 3 0 0 0 6 0zM18 7l-3 7a3 3 0 0 0 6 0z"/>', sw=1.6),
 "minus.svg": line(body='<path d="M5 12h14"/>'),
 "copy.svg": line(body='<rect x="8" y="8" width="12" height="13" rx="2"/><path d="M16 8V5a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v10a2 2 0 0 0 2 2h2"/>'),
}
for name, body in icons.items():
    with open(os.path.join(out, name), "w") as f:
        f.write(body)
print(len(icons))
