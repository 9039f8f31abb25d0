// The page scripts, embedded as they are. Each is followed by a NUL so it can also be read as
// a C string; the *_end symbols mark the end of the text.
// Built with -Wa,-I<this folder> so .incbin finds the scripts.
#ifdef __ELF__
	.section .rodata.nakhlora_page_scripts,"a",@progbits
#else
	.section .rdata,"dr"
#endif

	.macro script name, file
	.global nakhlora_script_\name
	.global nakhlora_script_\name\()_end
nakhlora_script_\name:
	.incbin "\file"
nakhlora_script_\name\()_end:
	.byte 0
	.endm

	script bridge, "bridge.js"
	script drag_region, "drag_region.js"
	script link_opener, "link_opener.js"
	script notification, "notification.js"
	script webview2_channel, "webview2_channel.js"

#ifdef __ELF__
	.section .note.GNU-stack,"",@progbits
#endif
