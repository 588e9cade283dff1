/* The page document's body and closing tail for the host test build (ELF), from the same body file as the exe. */
	.section .rodata
	.globl PageBody
PageBody:
	.incbin "page_body.bin"
	.globl PageTail
PageTail:
	.ascii "</script></html>"
	.section .note.GNU-stack,"",@progbits
